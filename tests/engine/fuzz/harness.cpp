#include "tests/engine/fuzz/harness.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/api.h"

namespace fuzz {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr size_t memory_limit = 16u << 20;
constexpr int call_depth_limit = 200;
constexpr auto time_budget = std::chrono::milliseconds(200);

// One watchdog for the whole process: it sets the interrupt flag of the
// running input once its time budget is spent, so endless loops end with
// "interrupted" instead of a hang.
struct watchdog {
    std::atomic<bool> flag{false};
    std::atomic<int64_t> deadline{0}; // steady clock ticks, 0: idle

    watchdog()
    {
        std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                int64_t d = deadline.load();
                if (d != 0 && clock_type::now().time_since_epoch().count() > d) flag.store(true);
            }
        }).detach();
    }

    void arm()
    {
        flag.store(false);
        deadline.store((clock_type::now() + time_budget).time_since_epoch().count());
    }
    void disarm() { deadline.store(0); }
};

watchdog& dog()
{
    static watchdog* w = new watchdog; // never destroyed: the thread runs on
    return *w;
}

void drop_text(engine::vm*, const char*) {}

engine::vm* open_vm()
{
    engine::vm* v = engine::open(64);
    engine::set_print(v, drop_text, drop_text);
    engine::install_error_handlers(v);
    engine::register_blob(v);
    engine::register_math(v);
    engine::register_string(v);
    engine::set_memory_limit(v, memory_limit);
    engine::set_call_depth_limit(v, call_depth_limit);
    engine::set_interrupt(v, &dog().flag);
    return v;
}

// Runs the closure on top of the stack with the root table as `this`, then
// once more through a collection, and closes the VM.
void run_and_close(engine::vm* v)
{
    dog().arm();
    engine::push_root(v);
    engine::call(v, 1, false, true);
    engine::set_top(v, 0);
    engine::collect_garbage(v);
    dog().disarm();
    engine::close(v);
}

// The file that run_bytecode hands to load_file; removed at exit.
struct scratch_file {
    std::string path;
    scratch_file()
    {
        char name[] = "/tmp/acorn-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        path = name;
    }
    ~scratch_file() { std::remove(path.c_str()); }
};

} // namespace

void run_source(const uint8_t* data, size_t size)
{
    engine::vm* v = open_vm();
    if (engine::compile(v, reinterpret_cast<const char*>(data), size, "fuzz.nut", true) !=
        engine::status::ok) {
        engine::close(v);
        return;
    }
    run_and_close(v);
}

void run_bytecode(const uint8_t* data, size_t size)
{
    static const scratch_file scratch;
    const std::string& path = scratch.path;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    engine::vm* v = open_vm();
    if (engine::load_file(v, path.c_str(), true) != engine::status::ok) {
        engine::close(v);
        return;
    }
    run_and_close(v);
}

} // namespace fuzz
