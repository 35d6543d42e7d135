// Threads suspended by natives and woken by the host, the interrupt, and
// VMs on several OS threads.

#include <chrono>
#include <thread>
#include <vector>

#include "tests/engine_api/fixture.h"

namespace engine_test {
namespace {

using engine::status;
using engine::vm_state;

// request(n): records n and suspends the calling script thread.
int native_request(engine::vm* v)
{
    engine::integer n = 0;
    if (!engine::get_integer(v, 2, &n)) return engine::raise_error(v, "argument type error");
    static_cast<captured*>(engine::foreign(v))->out += std::to_string(n) + " ";
    return engine::suspend(v);
}

// drive(a, b): wakes both threads in turn until neither is suspended, as a
// scheduler native does.
int native_drive(engine::vm* v)
{
    engine::vm* t[2] = {nullptr, nullptr};
    if (!engine::get_thread(v, 2, &t[0]) || !engine::get_thread(v, 3, &t[1]))
        return engine::raise_error(v, "thread error");
    bool active = true;
    while (active) {
        active = false;
        for (engine::vm* th : t) {
            if (engine::state(th) != vm_state::suspended) continue;
            if (engine::wakeup(th, false, false, true) != status::ok) continue;
            active = active || engine::state(th) == vm_state::suspended;
        }
    }
    return 0;
}

void register_global(engine::vm* v, const char* name, engine::native_fn fn)
{
    engine::push_root(v);
    engine::push_string(v, name);
    engine::new_native(v, fn, 0);
    engine::set_native_info(v, -1, name);
    engine::new_slot(v, -3);
    engine::pop(v, 1);
}

TEST_F(vm_test, threads_suspended_by_natives_are_woken_by_a_native_scheduler)
{
    register_global(v, "request", native_request);
    register_global(v, "drive", native_drive);
    const char* src = "function side(first, count) { for (local i = 0; i < count; i++) request(first + i) }\n"
                      "local a = newthread(side), b = newthread(side)\n"
                      "a.call(10, 3); b.call(20, 2)\n"
                      "print(a.getstatus() + \" \")\n"
                      "drive(a, b)\n"
                      "print(a.getstatus() + \" \" + b.getstatus())\n";
    ASSERT_EQ(run(src), status::ok) << engine::last_error(v);
    EXPECT_EQ(io.out, "10 20 suspended 11 21 12 idle idle");
}

TEST_F(vm_test, the_host_starts_and_wakes_a_thread)
{
    register_global(v, "request", native_request);
    ASSERT_EQ(run("function worker(x) { request(x); local got = request(x + 1); return got * 2 }"),
              status::ok);
    engine::push_root(v);
    engine::push_string(v, "worker");
    ASSERT_EQ(engine::get(v, 1), status::ok);
    engine::vm* t = nullptr;
    ASSERT_EQ(engine::new_thread(v, -1, &t), status::ok);
    EXPECT_EQ(engine::state(t), vm_state::idle);
    engine::push_root(t);
    engine::push_integer(t, 5);
    ASSERT_EQ(engine::thread_call(t, 2, false, false), status::ok);
    EXPECT_EQ(engine::state(t), vm_state::suspended);
    ASSERT_EQ(engine::wakeup(t, false, false, false), status::ok);
    engine::push_integer(t, 50);
    ASSERT_EQ(engine::wakeup(t, true, true, false), status::ok);
    EXPECT_EQ(engine::state(t), vm_state::idle);
    engine::integer r = 0;
    ASSERT_TRUE(engine::get_integer(t, -1, &r));
    EXPECT_EQ(r, 100);
    EXPECT_EQ(io.out, "5 6 ");
    EXPECT_EQ(engine::wakeup(t, false, false, false), status::runtime);
    EXPECT_STREQ(engine::last_error(t), "cannot wakeup a idle thread");
}

TEST_F(vm_test, suspending_outside_a_thread_through_a_native_is_an_error)
{
    register_global(v, "request", native_request);
    EXPECT_EQ(run("[1].map(function(x) { request(x) })", false), status::runtime);
    EXPECT_STREQ(engine::last_error(v), "cannot suspend through native calls");
}

TEST_F(vm_test, errors_inside_a_thread_are_reported_there_and_raised_to_the_caller)
{
    engine::install_error_handlers(v);
    const char* src = "local t = newthread(function() { throw \"inner\" })\n"
                      "try { t.call() } catch (e) { print(\"caller got \" + e + \" \" + t.getstatus()) }\n";
    ASSERT_EQ(run(src), status::ok);
    EXPECT_EQ(io.out, "caller got inner idle");
    EXPECT_NE(io.err.find("AN ERROR HAS OCCURRED [inner]"), std::string::npos);
}

TEST_F(vm_test, an_interrupt_from_another_thread_stops_an_endless_loop)
{
    std::atomic<bool> flag{false};
    engine::set_interrupt(v, &flag);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        flag.store(true);
    });
    const char* loops[] = {
        "while (true) {}",
        "try { while (true) {} } catch (e) { print(\"caught\") }",
        "function f() { return f() } try { f() } catch (e) { print(\"caught\") }",
    };
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(loops[0], false), status::runtime);
    setter.join();
    EXPECT_STREQ(engine::last_error(v), "interrupted");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (const char* src : {loops[1], loops[2]}) {
        SCOPED_TRACE(src);
        EXPECT_EQ(run(src, false), status::runtime);
        EXPECT_STREQ(engine::last_error(v), "interrupted");
    }
    EXPECT_EQ(io.out, "");
    flag.store(false);
    EXPECT_EQ(run("print(\"again\")"), status::ok);
    EXPECT_EQ(io.out, "again");
}

TEST(engine_vms, separate_vms_run_on_separate_threads_at_once)
{
    const std::string src = "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }\n"
                            "local t = {}; for (local i = 0; i < 2000; i++) t[\"k\" + i] <- [i]\n"
                            "return fib(22) + t.len()\n";
    std::vector<std::thread> threads;
    std::vector<engine::integer> results(4, 0);
    for (size_t i = 0; i < results.size(); i++) {
        threads.emplace_back([&, i] {
            engine::vm* v = engine::open(64);
            if (engine::compile(v, src.data(), src.size(), "fib.nut", false) == status::ok) {
                engine::push_root(v);
                if (engine::call(v, 1, true, false) == status::ok) engine::get_integer(v, -1, &results[i]);
            }
            engine::close(v);
        });
    }
    for (std::thread& t : threads) t.join();
    for (engine::integer r : results) EXPECT_EQ(r, 17711 + 2000);
}

} // namespace
} // namespace engine_test
