// The per-thread stop flag that drivers check inside long operations.
#include "reader.h"

namespace {

thread_local const std::atomic<bool>* t_stop_flag = nullptr;

} // namespace

const char* const reader_stop_text = "cancelled\n"; // the same text the jobs' cancel wrapper reports

void reader_stop_watch(const std::atomic<bool>* flag)
{
    t_stop_flag = flag;
}

bool reader_stop_requested()
{
    return t_stop_flag != nullptr && t_stop_flag->load(std::memory_order_relaxed);
}
