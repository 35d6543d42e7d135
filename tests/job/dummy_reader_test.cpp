// The jobs end to end with the dummy reader (10 ms per 512 bytes read, so
// the memories stay small).
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "job/dump_job.h"
#include "job/job_runner.h"
#include "job/workram_job.h"
#include "job_fixture.h"

namespace {

class job_dummy_reader : public job_test {
protected:
    dump_config dummy_job(job_kind kind, const std::string& core)
    {
        dump_config job = make_job(kind, core);
        job.driver = &dummy_reader;
        job.cpu.ops = &dummy_reader.cpu;
        job.ppu.ops = &dummy_reader.ppu;
        return job;
    }
};

TEST_F(job_dummy_reader, full_dump_writes_an_image)
{
    dump_config job = dummy_job(job_kind::dump, "function dump(d, s, m, a, b) {"
                                                "  memory_new(d, 0x4000, 0x2000);"
                                                "  cpu_write(d, 0x8000, [0x80, 0x00, 0x01]);"
                                                "  cpu_read(d, 0x8000, 0x4000);"
                                                "  ppu_read(d, 0, 0x2000);"
                                                "  nesfile_save(d, 3, 1);"
                                                "}");
    ASSERT_EQ(dump_job_run(job), job_outcome::completed) << m_log.text;
    std::vector<uint8_t> image = read_bytes(job.image_file);
    ASSERT_EQ(image.size(), 16u + 0x4000 + 0x2000);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "NES\x1a");
    EXPECT_EQ(image[4], 1);
    EXPECT_EQ(image[5], 1);
    // The dummy's wiring byte (0) reads as horizontal.
    EXPECT_EQ(image[6], 0x30);
    for (size_t i = 16; i < image.size(); ++i) ASSERT_EQ(image[i], 0x02) << i;
    EXPECT_NE(job.crc, 0u);
    // Only the writing pass reaches the reader, so the write is shown once.
    EXPECT_NE(m_log.text.find(" cpu_write $8002 <- $01\n"), std::string::npos) << m_log.text;
    EXPECT_EQ(m_log.text.find(" cpu_write $8002"), m_log.text.rfind(" cpu_write $8002"));
}

TEST_F(job_dummy_reader, workram_read_writes_the_fill_pattern)
{
    dump_config job = dummy_job(job_kind::workram_read,
                                "function workram_rw(d, s, increase) {"
                                "  memory_new(d, 0x300, 0); cpu_ramrw(d, 0x6000, 0x300); memory_finalize(d);"
                                "}");
    ASSERT_EQ(workram_job_run(job), job_outcome::completed) << m_log.text;
    std::vector<uint8_t> ram = read_bytes(job.image_file);
    ASSERT_EQ(ram.size(), 0x300u);
    std::vector<uint8_t> expected(0x200, 0x02);
    expected.resize(0x300, 0x21);
    EXPECT_EQ(ram, expected);
}

// The dummy keeps what is written into its work RAM while it is open, so a
// write job's verify passes and a script reads its own bytes back.
TEST_F(job_dummy_reader, workram_write_verifies)
{
    std::vector<uint8_t> save(0x300);
    for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(i * 7 + 1);
    dump_config job = dummy_job(job_kind::workram_write,
                                "function workram_rw(d, s, increase) {"
                                "  memory_new(d, 0x300, 0); cpu_ramrw(d, 0x6000, 0x300); memory_finalize(d);"
                                "}");
    write_bytes("ram.sav", save);
    ASSERT_EQ(workram_job_run(job), job_outcome::completed) << m_log.text;
    EXPECT_NE(m_log.text.find("written and verified"), std::string::npos) << m_log.text;
    EXPECT_EQ(read_bytes(job.image_file), save);
}

TEST_F(job_dummy_reader, cancel_stops_a_paced_read)
{
    // 64 KiB take the dummy over a second; the cancel comes long before.
    dump_config job = dummy_job(job_kind::dump, "function dump(d, s, m, a, b) {"
                                                "  memory_new(d, 0x10000, 0);"
                                                "  for (local i = 0; i < 4; i++) cpu_read(d, 0x8000, 0x4000);"
                                                "  nesfile_save(d, 0, 0);"
                                                "}");
    std::shared_ptr<std::atomic<bool>> flag = job.cancel;
    std::thread stopper([flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        flag->store(true);
    });
    job_result result = job_run(job);
    stopper.join();
    EXPECT_EQ(result.outcome, job_outcome::cancelled) << m_log.text;
    EXPECT_FALSE(std::filesystem::exists(job.image_file));
    EXPECT_EQ(m_log.text.find("cancelled\n"), m_log.text.size() - 10) << m_log.text;
}

} // namespace
