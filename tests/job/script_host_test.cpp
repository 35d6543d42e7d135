// The script host on its own: calls, registration, output routes, slot
// helpers and the containment of exceptions thrown inside natives.
#include <string>

#include <gtest/gtest.h>

#include "job/script_host.h"
#include "job_fixture.h"

namespace {

class job_script_host : public job_test {
protected:
    engine::vm* open_with(const std::string& source)
    {
        m_sink = m_log.sink();
        engine::vm* v = script_open(&m_sink);
        EXPECT_EQ(script_run_file(v, write_file("host.nut", source).c_str()), 0) << m_log.text;
        return v;
    }
    message_sink m_sink{};
};

int native_one(engine::vm* v)
{
    script_print(v, "one\n");
    return 0;
}

int native_two(engine::vm* v)
{
    script_print(v, "two\n");
    return 0;
}

int native_throws(engine::vm* v)
{
    return script_guarded(v, []() -> int { throw reader_failure("unplugged\n"); });
}

TEST_F(job_script_host, entry_convention_and_missing_function)
{
    script_instance v(
        open_with("function entry(d, text, a, b) { print(typeof d + \" \" + text + \" \" + a + \" \" + b"
                  " + \" \" + (this == getroottable()) + \"\\n\"); }"));
    int dummy = 0;
    EXPECT_EQ(script_call(v.get(), "entry", &dummy, "board.ad", {-1, 7}), 0);
    EXPECT_EQ(m_log.text, "userpointer board.ad -1 7 true\n");

    m_log.text.clear();
    EXPECT_LT(script_call(v.get(), "absent", &dummy, "", {}), 0);
    EXPECT_EQ(m_log.text, "");
}

TEST_F(job_script_host, later_registration_replaces_the_earlier)
{
    script_instance v(open_with("function entry(d, text) { native(); }"));
    script_register(v.get(), "native", native_one);
    script_register(v.get(), "native", native_two);
    EXPECT_EQ(script_call(v.get(), "entry", nullptr, "", {}), 0);
    EXPECT_EQ(m_log.text, "two\n");
}

TEST_F(job_script_host, without_a_sink_output_goes_to_standard_output)
{
    std::string file = write_file("hello.nut", "print(\"to stdout\\n\");");
    testing::internal::CaptureStdout();
    engine::vm* v = script_open(nullptr);
    EXPECT_EQ(script_run_file(v, file.c_str()), 0);
    script_close(v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
    EXPECT_EQ(m_log.text, "");
}

TEST_F(job_script_host, errors_reach_the_sink)
{
    script_instance v(open_with("function entry(d, text) { throw \"bad board\"; }"));
    EXPECT_LT(script_call(v.get(), "entry", nullptr, "", {}), 0);
    EXPECT_NE(m_log.text.find("bad board"), std::string::npos) << m_log.text;
}

TEST_F(job_script_host, exception_in_a_native_is_rethrown_after_the_engine_unwinds)
{
    script_instance v(
        open_with("function entry(d, text) { try { boom(); } catch (e) { } print(\"after\\n\"); }"));
    script_register(v.get(), "boom", native_throws);
    EXPECT_THROW(script_call(v.get(), "entry", nullptr, "", {}), reader_failure);
    EXPECT_EQ(m_log.text.find("after"), std::string::npos) << m_log.text;
}

// probe(which, t): the table is on top of the stack inside the native.
const char* const slot_keys[] = {"i", "f", "b", "n", "absent"};
struct slot_result {
    bool is_int = false, is_bool = false;
    int32_t n = 0;
    bool b = false;
} slot_seen[5];

int native_probe_int(engine::vm* v)
{
    int32_t which = 0;
    script_arg_int(v, 2, &which);
    slot_seen[which].is_int = script_slot_int(v, slot_keys[which], &slot_seen[which].n);
    return 0;
}

int native_probe_bool(engine::vm* v)
{
    int32_t which = 0;
    script_arg_int(v, 2, &which);
    slot_seen[which].is_bool = script_slot_bool(v, slot_keys[which], &slot_seen[which].b);
    return 0;
}

TEST_F(job_script_host, slot_helpers_take_only_their_exact_type)
{
    script_instance v(open_with("function entry(d, text) {"
                                "  for (local i = 0; i < 5; i++) {"
                                "    probe_int(i, { i = 5, f = 1.0, b = true, n = 0 });"
                                "    probe_bool(i, { i = 5, f = 1.0, b = true, n = 0 });"
                                "  }"
                                "}"));
    script_register(v.get(), "probe_int", native_probe_int);
    script_register(v.get(), "probe_bool", native_probe_bool);
    ASSERT_EQ(script_call(v.get(), "entry", nullptr, "", {}), 0) << m_log.text;
    struct expected {
        bool is_int, is_bool;
        int32_t n;
    } want[] = {{true, false, 5}, {false, false, 0}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slot_seen[i].is_int, want[i].is_int) << slot_keys[i];
        EXPECT_EQ(slot_seen[i].is_bool, want[i].is_bool) << slot_keys[i];
        if (want[i].is_int) {
            EXPECT_EQ(slot_seen[i].n, want[i].n) << slot_keys[i];
        }
    }
    EXPECT_TRUE(slot_seen[2].b);
}

TEST_F(job_script_host, banner_names_our_engine)
{
    script_print_banner(&(m_sink = m_log.sink()));
    EXPECT_EQ(m_log.text.find("Squirrel 2.2.4"), std::string::npos);
    ASSERT_FALSE(m_log.text.empty());
    EXPECT_EQ(m_log.text.back(), '\n');
}

} // namespace
