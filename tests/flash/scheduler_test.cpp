// The program pass: program_main feeds one 256-byte unit per ready side per
// tick, compares and resumes a side's thread only when its request is used
// up and its chip is ready, and stops both sides on a compare failure. The
// recording fake reader shows the order of every sleep, status read,
// program block, compare read and script print.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "job/flash/program_job.h"
#include "job/flash/program_runner.h"

namespace {

std::string hex4(int32_t n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(n));
    return text;
}

// A core whose two sides are the script functions `cpu_side(d, threads)`
// and `ppu_side(d, threads)` given in `sides`: run directly in the checking
// pass, as script threads driven by program_main in the program pass.
std::string core_with(const std::string& sides)
{
    return sides + "function run(d, threads) {\n"
                   "  local a = ::newthread(cpu_side), b = ::newthread(ppu_side);\n"
                   "  if (threads) { a.call(d, true); b.call(d, true); }\n"
                   "  else { cpu_side(d, false); ppu_side(d, false); }\n"
                   "  program_main(d, a, b);\n"
                   "  print(\"main returned\\n\");\n"
                   "}\n"
                   "function testrun(d, s, m, cm, ci, cd, pm, pi, pd) { run(d, false); }\n"
                   "function program(d, s, m, cm, ci, cd, pm, pi, pd) { run(d, true); }\n";
}

// Program side: two requests of 0x2000; character side: one of 0x2000.
const std::string two_and_one = "function cpu_side(d, threads) {\n"
                                "  cpu_program(d, 0x8000, 0x2000); print(\"cpu second\\n\");\n"
                                "  cpu_program(d, 0xA000, 0x2000); print(\"cpu end\\n\");\n"
                                "}\n"
                                "function ppu_side(d, threads) {\n"
                                "  ppu_program(d, 0x0000, 0x2000); print(\"ppu end\\n\");\n"
                                "}\n";

class flash_scheduler : public flash_test {
protected:
    void SetUp() override
    {
        flash_test::SetUp();
        m_prg = random_bytes(0x4000, 11);
        m_chr = random_bytes(0x2000, 12);
    }

    job_result run(const std::string& core, bool compare)
    {
        write_bytes("image.nes", ines_file(0, m_prg, m_chr));
        program_config job = make_job(core);
        job.compare = compare;
        m_log.events = &m_fake.events;
        job_result r = program_run(job);
        EXPECT_FALSE(m_fake.is_open());
        EXPECT_EQ(job.handle, nullptr);
        m_job_after = job;
        return r;
    }

    // The program pass's events, from its first tick on.
    std::vector<std::string> ticks() const
    {
        std::vector<std::string> all = m_fake.only({"sleep", "status", "program", "read", "print"});
        std::vector<std::string> out;
        bool started = false;
        for (const std::string& e : all) {
            // The connection check reads before the passes.
            started = started || e.rfind("sleep", 0) == 0;
            if (started) out.push_back(e);
        }
        return out;
    }

    std::vector<uint8_t> m_prg, m_chr;
    program_config m_job_after;
};

// With compare off: a finished request resumes its thread on the next tick
// on which its side is ready, and nothing is read back.
TEST_F(flash_scheduler, sides_advance_one_block_per_tick_and_resume_on_the_next_ready_tick)
{
    job_result r = run(core_with(two_and_one), false);
    ASSERT_EQ(r.outcome, job_outcome::completed) << m_log.text;

    std::vector<std::string> want;
    auto tick = [&](int ms) {
        want.push_back("sleep " + std::to_string(ms));
        want.push_back("status 0 0");
    };
    for (int i = 0; i < 32; ++i) {
        tick(2);
        want.push_back("program cpu " + hex4(0x8000 + i * 0x100));
        want.push_back("program ppu " + hex4(i * 0x100));
    }
    tick(2); // both requests used up: each thread runs to its next request
    want.push_back("print cpu second\n");
    want.push_back("print ppu end\n");
    for (int i = 0; i < 32; ++i) {
        tick(2);
        want.push_back("program cpu " + hex4(0xA000 + i * 0x100));
    }
    tick(2);
    want.push_back("print cpu end\n");
    want.push_back("print main returned\n");
    EXPECT_EQ(ticks(), want);
    EXPECT_EQ(m_job_after.cpu.done, 0x4000);
    EXPECT_EQ(m_job_after.ppu.done, 0x2000);
}

// A busy side is skipped for the tick; the other side is fed.
TEST_F(flash_scheduler, each_side_is_fed_only_when_its_own_chip_is_ready)
{
    m_fake.busy = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    job_result r = run(core_with(two_and_one), false);
    ASSERT_EQ(r.outcome, job_outcome::completed) << m_log.text;
    std::vector<std::string> all = ticks();
    ASSERT_GE(all.size(), 12u);
    std::vector<std::string> first(all.begin(), all.begin() + 12);
    EXPECT_EQ(first,
              (std::vector<std::string>{"sleep 2", "status 1 0", "program ppu 0000", "sleep 2", "status 0 1",
                                        "program cpu 8000", "sleep 2", "status 1 1", "sleep 2", "status 0 0",
                                        "program cpu 8100", "program ppu 0100"}));
}

// With compare on the tick is 6 ms and each finished request is read back
// before its thread goes on; a side whose thread has not asked for anything
// yet is resumed without a compare.
TEST_F(flash_scheduler, compare_reads_each_finished_request_but_never_before_anything_was_programmed)
{
    const std::string sides = "function cpu_side(d, threads) {\n"
                              "  if (threads) ::suspend();\n"
                              "  cpu_program(d, 0x8000, 0x4000); print(\"cpu end\\n\");\n"
                              "}\n"
                              "function ppu_side(d, threads) {\n"
                              "  ppu_program(d, 0x0000, 0x1000); ppu_program(d, 0x1000, 0x1000);\n"
                              "}\n";
    job_result r = run(core_with(sides), true);
    ASSERT_EQ(r.outcome, job_outcome::completed) << m_log.text;
    std::vector<std::string> t = ticks();
    ASSERT_GE(t.size(), 4u);
    // First tick: the program side's thread only now makes its request.
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 3),
              (std::vector<std::string>{"sleep 6", "status 0 0", "program ppu 0000"}));
    EXPECT_EQ(m_fake.only({"read cpu", "read ppu"}),
              (std::vector<std::string>{// the connection check
                                        "read cpu f000 0010", "read cpu f000 0010", "read cpu f000 0010",
                                        "read cpu f000 0010", "read ppu 0000 0010", "read ppu 0000 0010",
                                        "read ppu 0000 0010", "read ppu 0000 0010", "read ppu 0000 1000",
                                        "read ppu 1000 1000", "read cpu 8000 4000"}));
    EXPECT_EQ(m_fake.count("sleep 2"), 0u);
    // The checking pass ran the same sides first.
    EXPECT_EQ(m_log.text, "cpu end\nmain returned\ncpu end\nmain returned\n");
}

// A request whose image bytes are all 0xFF is already in an erased chip;
// a chip that is not erased is read back all the same.
TEST_F(flash_scheduler, blank_requests_are_compared_only_on_chips_that_are_not_erased)
{
    std::fill(m_prg.begin(), m_prg.begin() + 0x2000, 0xFF);
    const std::string sides = "function cpu_side(d, threads) {\n"
                              "  cpu_program(d, 0x8000, 0x2000); cpu_program(d, 0xA000, 0x2000);\n"
                              "}\n"
                              "function ppu_side(d, threads) {}\n";
    for (bool erased : {true, false}) {
        SCOPED_TRACE(erased ? "erased chip" : "page-write chip");
        m_fake = flash_fake();
        flash_fake_current = &m_fake;
        write_bytes("image.nes", ines_file(0, m_prg, std::vector<uint8_t>()));
        program_config job = make_job(core_with(sides));
        job.compare = true;
        job.cpu.device.erase_require = erased;
        ASSERT_EQ(program_run(job).outcome, job_outcome::completed) << m_log.text;
        std::vector<std::string> reads = m_fake.only({"read cpu 8000 2000", "read cpu a000 2000"});
        std::vector<std::string> want = {"read cpu a000 2000"};
        if (!erased) want.insert(want.begin(), "read cpu 8000 2000");
        EXPECT_EQ(reads, want);
    }
}

TEST_F(flash_scheduler, threads_that_have_already_finished_return_without_sleeping)
{
    const std::string sides = "function cpu_side(d, threads) {}\nfunction ppu_side(d, threads) {}\n";
    job_result r = run(core_with(sides), true);
    EXPECT_EQ(r.outcome, job_outcome::completed) << m_log.text;
    EXPECT_EQ(m_fake.count("sleep"), 0u);
    EXPECT_EQ(m_fake.count("status"), 0u);
    EXPECT_EQ(m_log.text, "main returned\nmain returned\n");
}

// The failing side's thread is not resumed, the other side gets no further
// block, program_main returns normally and the job reports the failed
// program pass with the message in the log.
TEST_F(flash_scheduler, a_compare_failure_stops_both_sides)
{
    m_prg[5] = 0x01;
    m_fake.stuck_cpu_address = 0x8005;
    const std::string sides = "function cpu_side(d, threads) {\n"
                              "  cpu_program(d, 0x8000, 0x2000); print(\"cpu second\\n\");\n"
                              "  cpu_program(d, 0xA000, 0x2000);\n"
                              "}\n"
                              "function ppu_side(d, threads) {\n"
                              "  ppu_program(d, 0x0000, 0x1000); print(\"ppu second\\n\");\n"
                              "  ppu_program(d, 0x1000, 0x1000); print(\"ppu end\\n\");\n"
                              "}\n";
    job_result r = run(core_with(sides), true);
    EXPECT_EQ(r.outcome, job_outcome::writing_failed);
    EXPECT_EQ(job_outcome_sound(r.outcome), job_sound::failure);
    const std::string checking = "cpu second\nppu second\nppu end\nmain returned\n";
    EXPECT_EQ(m_log.text,
              checking + "ppu second\nProgram Flash memory compare failed, offset 0x002000\nmain returned\n");
    std::vector<std::string> t = ticks();
    auto failed = std::find(t.begin(), t.end(), "read cpu 8000 2000");
    ASSERT_NE(failed, t.end());
    EXPECT_EQ(std::count_if(failed, t.end(), [](const std::string& e) { return e.rfind("program", 0) == 0; }),
              0);
    // The character side's last block was never handed out.
    EXPECT_EQ(m_fake.count("program ppu 1f00"), 0u);
    EXPECT_EQ(m_job_after.cpu.done, 0x2000);
}

struct failure_case {
    const char* name;
    std::string core;
    const char* log; // a part of the log
};

// Failures inside the program pass are not a success.
TEST_F(flash_scheduler, a_program_pass_that_fails_reports_the_failed_writing)
{
    const std::string cpu_throws =
        "function cpu_side(d, threads) {\n"
        "  cpu_program(d, 0x8000, 0x2000); if (threads) throw \"cpu side broke\";\n"
        "  cpu_program(d, 0xA000, 0x2000);\n"
        "}\n"
        "function ppu_side(d, threads) { ppu_program(d, 0x0000, 0x2000); print(\"ppu end\\n\"); }\n";
    const std::string other_road = "function cpu_side(d, threads) {\n"
                                   "  cpu_program(d, 0x8000, 0x2000);\n"
                                   "  cpu_program(d, threads ? 0x7000 : 0xA000, 0x2000);\n"
                                   "}\n"
                                   "function ppu_side(d, threads) { ppu_program(d, 0x0000, 0x2000); }\n";
    const failure_case cases[] = {
        {"a thread fails; the other side finishes", core_with(cpu_throws), "\ncpu side broke\n"},
        {"a request outside the windows", core_with(other_road),
         "address range must be 0x008000 to 0x00ffff"},
        {"program throws",
         core_with(two_and_one) + "function program(d, s, m, a, b, c, e, f, g) { throw \"late\"; }\n",
         "main returned\nlate\n"},
        {"program missing",
         "function cpu_side(d, t) {}\nfunction ppu_side(d, t) {}\n"
         "function testrun(d, s, m, a, b, c, e, f, g) { cpu_program(d, 0x8000, 0x4000); }\n",
         ""},
        {"fewer bytes than checked",
         "function testrun(d, s, m, a, b, c, e, f, g) { cpu_program(d, 0x8000, 0x4000); }\n"
         "function program(d, s, m, a, b, c, e, f, g) {}\n",
         "Program Flash programmed 0x000000 of 0x004000 bytes\n"},
        {"a program request outside a thread",
         "function testrun(d, s, m, a, b, c, e, f, g) { cpu_program(d, 0x8000, 0x4000); }\n"
         "function program(d, s, m, a, b, c, e, f, g) { cpu_program(d, 0x8000, 0x4000); }\n",
         "AN ERROR HAS OCCURRED [program requests must come from a script thread]"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        m_fake = flash_fake();
        flash_fake_current = &m_fake;
        m_log.text.clear();
        job_result r = run(c.core, false);
        EXPECT_EQ(r.outcome, job_outcome::writing_failed) << m_log.text;
        EXPECT_NE(m_log.text.find(c.log), std::string::npos) << m_log.text;
        EXPECT_EQ(m_fake.count("program cpu 7"), 0u);
    }
    // The character side of the first case went on to its end.
    m_fake = flash_fake();
    flash_fake_current = &m_fake;
    m_log.text.clear();
    run(core_with(cpu_throws), false);
    EXPECT_EQ(m_fake.count("program ppu"), 32u);
    EXPECT_NE(m_log.text.find("ppu end\n"), std::string::npos);
}

// ---------------------------------------------------------------------------

// A reader failure or a cancel in the middle of programming leaves the job
// through its scoped owners: instance closed, reader closed, image released.
// The failure may come from the flash_scheduler's own reads or from a native that
// a resumed script thread calls.
TEST_F(flash_scheduler, a_reader_failure_or_a_cancel_leaves_nothing_open)
{
    const std::string selecting = "function cpu_side(d, threads) {\n"
                                  "  cpu_write(d, 0xC000, 0); cpu_program(d, 0x8000, 0x2000);\n"
                                  "  cpu_write(d, 0xC000, 1); cpu_program(d, 0xA000, 0x2000);\n"
                                  "}\n"
                                  "function ppu_side(d, threads) { ppu_program(d, 0x0000, 0x2000); }\n";
    const struct {
        const char* name;
        std::string core;
        int flash_fake::*fault;
        job_outcome outcome;
        const char* log;     // the checking pass's output, then the job's end
        const char* failure; // the reader's text
        size_t blocks;       // handed out before the job stopped
    } cases[] = {
        {"status read fails", core_with(two_and_one), &flash_fake::fail_at_status, job_outcome::reader_failed,
         "cpu second\ncpu end\nppu end\nmain returned\nfake status failed\n", "fake status failed\n", 20},
        {"cancel", core_with(two_and_one), &flash_fake::cancel_at_status, job_outcome::cancelled,
         "cpu second\ncpu end\nppu end\nmain returned\ncancelled\n", "", 20},
        {"a thread's write fails", core_with(selecting), &flash_fake::fail_at_write,
         job_outcome::reader_failed, "main returned\nfake write failed\n", "fake write failed\n", 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_fake = flash_fake();
        flash_fake_current = &m_fake;
        m_log.text.clear();
        // The 11th status read; the write between the program side's
        // requests, made by its resumed thread.
        m_fake.*c.fault = c.fault == &flash_fake::fail_at_write ? 1 : 10;
        write_bytes("image.nes", ines_file(0, m_prg, m_chr));
        program_config job = make_job(c.core);
        job_result r = program_run(job);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(m_log.text, c.log);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_FALSE(m_fake.is_open());
        EXPECT_EQ(job.handle, nullptr);
        EXPECT_EQ(job.cpu.image_data, nullptr);
        EXPECT_EQ(job.cpu.ops, &flash_fake_driver.cpu);
        EXPECT_EQ(m_fake.count("program"), c.blocks);
        EXPECT_FALSE(reader_stop_requested());
    }
}

// A cancel while waiting for an erase stops the wait.
TEST_F(flash_scheduler, a_cancel_stops_the_erase_wait)
{
    for (int i = 0; i < 1000; ++i) m_fake.busy.push_back({1, 1});
    m_fake.cancel_at_status = 3;
    write_bytes("image.nes", ines_file(0, m_prg, m_chr));
    program_config job = make_job(
        "function testrun(d, s, m, a, b, c, e, f, g) {}\n"
        "function program(d, s, m, a, b, c, e, f, g) { cpu_erase(d); erase_wait(d); print(\"waited\"); }\n");
    job_result r = program_run(job);
    EXPECT_EQ(r.outcome, job_outcome::cancelled);
    EXPECT_EQ(m_log.text, "cancelled\n");
    EXPECT_EQ(m_fake.statuses, 4);
    EXPECT_FALSE(m_fake.is_open());
}

} // namespace
