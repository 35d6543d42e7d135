// Limits instead of crashes: memory, recursion, and garbage reclaimed while
// a script runs.

#include <algorithm>

#include "tests/engine_api/fixture.h"

namespace engine_test {
namespace {

using engine::status;

struct peaks {
    size_t objects = 0;
    size_t bytes = 0;
};

// sample(): records the VM's live objects and bytes.
int native_sample(engine::vm* v)
{
    auto* p = static_cast<peaks*>(engine::foreign(v));
    p->objects = std::max(p->objects, engine::live_objects(v));
    p->bytes = std::max(p->bytes, engine::memory_used(v));
    return 0;
}

TEST(engine_limits, cyclic_garbage_is_reclaimed_while_the_script_runs)
{
    engine::vm* v = engine::open(64);
    peaks p;
    engine::set_foreign(v, &p);
    engine::push_root(v);
    engine::push_string(v, "sample");
    engine::new_native(v, native_sample);
    engine::new_slot(v, 1);
    engine::pop(v, 1);
    const std::string src = "for (local i = 0; i < 1000000; i++) {\n"
                            "  local a = {}, b = {other = a}\n"
                            "  a.other <- b\n"
                            "  local c = [a, b]; c.append(c)\n"
                            "  if (i % 10000 == 0) sample()\n"
                            "}\n";
    ASSERT_EQ(engine::compile(v, src.data(), src.size(), "cycles.nut", false), status::ok);
    engine::push_root(v);
    ASSERT_EQ(engine::call(v, 1, false, false), status::ok);
    size_t before = engine::live_objects(v);
    EXPECT_LT(p.objects, 100000u);       // three million objects were made
    EXPECT_LT(p.bytes, size_t(8) << 20); // a few MiB
    engine::pop(v, 1);
    engine::collect_garbage(v);
    EXPECT_LE(engine::live_objects(v), before);
    engine::close(v);
}

TEST_F(vm_test, the_memory_limit_raises_not_enough_memory)
{
    engine::set_memory_limit(v, 4u << 20);
    EXPECT_EQ(run("local a = []; while (true) a.append(\"x\" + a.len())", false), status::memory);
    EXPECT_STREQ(engine::last_error(v), "not enough memory");
    engine::set_memory_limit(v, 0);
    EXPECT_EQ(run("print(\"still works\")"), status::ok);
    EXPECT_EQ(io.out, "still works");
}

TEST_F(vm_test, deep_recursion_raises_stack_overflow)
{
    engine::set_call_depth_limit(v, 500);
    const char* const cases[] = {
        "function down(n) { return 1 + down(n + 1) } down(0)",
        "class K { function _get(k) { return this[k + \"x\"] } } K().a",
        "function m(x) { return [x].map(m) } m(1)",
    };
    for (const char* src : cases) {
        SCOPED_TRACE(src);
        EXPECT_EQ(run(src, false), status::runtime);
        EXPECT_STREQ(engine::last_error(v), "stack overflow");
    }
    EXPECT_EQ(run("function down(n) { return n == 0 ? 0 : down(n - 1) } print(down(100000))"), status::ok)
        << "tail calls do not grow the frame stack";
    EXPECT_EQ(io.out, "0");
}

TEST_F(vm_test, integer_edge_cases_raise_or_wrap_without_crashing)
{
    const char* const cases[][2] = {
        {"print(1 % 0)", "modulo by zero"},
        {"print(1 / 0)", "division by zero"},
        {"array(-1)", "negative size"},
        {"[1].resize(-1)", "negative size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(run(c[0], false), status::runtime);
        EXPECT_STREQ(engine::last_error(v), c[1]);
    }
    EXPECT_EQ(run("local m = -2147483647 - 1; print((m / -1) + \" \" + (m % -1) + \" \" + (2147483647 + 1))"),
              status::ok);
    EXPECT_EQ(io.out, "-2147483648 0 -2147483648");
}

} // namespace
} // namespace engine_test
