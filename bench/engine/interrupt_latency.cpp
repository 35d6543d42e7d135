// Interrupt latency: another thread sets the interrupt flag while a script
// spins in a loop; prints how long the script takes to stop. Target: < 10 ms.
//   interrupt_latency [ROUNDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/api.h"

namespace {

using steady = std::chrono::steady_clock;

struct loop_case {
    const char* name;
    const char* source;
};

const loop_case cases[] = {
    {"while (true) {}", "while (true) {}"},
    {"for (;;) with arithmetic", "local x = 0; for (;;) { x = (x + 1) & 0xFFFF }"},
    {"loop calling a function", "function f(v) { return v + 1 } local n = 0; while (true) n = f(n) & 0xFF"},
    {"deep recursion in a loop", "function r(n) { return n == 0 ? 0 : r(n - 1) } while (true) r(500)"},
    // The interrupt cannot be caught: the outer loop must not restart.
    {"loop that catches errors", "while (true) { try { while (true) {} } catch (e) {} }"},
    {"loop inside a sort callback", "local a = [2, 1]; a.sort(function(x, y) { while (true) {} })"},
    {"loop inside a generator", "function g() { while (true) yield 1 } foreach (v in g()) {}"},
    {"loop inside a thread", "local t = newthread(function() { while (true) {} }); t.call()"},
};

void drop(engine::vm*, const char*) {}

// Returns the latency in milliseconds, or a negative number when the script
// did not stop with an error.
double measure(const char* source)
{
    engine::vm* v = engine::open(256);
    engine::set_print(v, drop, drop);
    std::atomic<bool> flag{false};
    engine::set_interrupt(v, &flag);
    if (engine::compile(v, source, std::strlen(source), "latency.nut", false) != engine::status::ok) {
        std::fprintf(stderr, "compile error: %s\n", engine::last_error(v));
        std::exit(1);
    }
    steady::time_point set_at;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        set_at = steady::now();
        flag.store(true);
    });
    engine::push_root(v);
    engine::status s = engine::call(v, 1, false, false);
    steady::time_point stopped = steady::now();
    setter.join();
    engine::close(v);
    if (s == engine::status::ok) return -1;
    return std::chrono::duration<double, std::milli>(stopped - set_at).count();
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    double worst_all = 0;
    for (const loop_case& c : cases) {
        std::vector<double> ms;
        for (int i = 0; i < rounds; i++) {
            double m = measure(c.source);
            if (m < 0) {
                std::printf("%-28s did not stop with an error\n", c.name);
                return 1;
            }
            ms.push_back(m);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-28s latency min %.3f ms, median %.3f ms, max %.3f ms\n", c.name, ms.front(),
                    ms[ms.size() / 2], ms.back());
        worst_all = std::max(worst_all, ms.back());
    }
    std::printf("worst interrupt latency %.3f ms (target < 10 ms): %s\n", worst_all,
                worst_all < 10 ? "met" : "MISSED");
    return 0;
}
