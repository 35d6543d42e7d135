#include "interrupt.h"

#include <signal.h>

namespace {

std::atomic<bool>* volatile watched = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void on_signal(int)
{
    std::atomic<bool>* flag = watched;
    if (flag) flag->store(true);
}

void install(void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // The handler runs once; the next signal takes the default action.
    sa.sa_flags = handler == SIG_DFL ? 0 : SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

interrupt_scope::interrupt_scope(std::shared_ptr<std::atomic<bool>> flag) : m_flag(std::move(flag))
{
    watched = m_flag.get();
    install(on_signal);
}

interrupt_scope::~interrupt_scope()
{
    install(SIG_DFL);
    watched = nullptr;
}
