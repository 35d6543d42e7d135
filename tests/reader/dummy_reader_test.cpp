// The dummy reader's answers that jobs rely on: read patterns and progress,
// the echo of short CPU writes, idle status, and the flash accounting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "reader/reader.h"
#include "recorders.h"

namespace {

struct dummy_fixture : ::testing::Test {
    std::string log;
    message_sink sink = recorders::text_sink(&log);
    reader_handle* h = nullptr;

    void SetUp() override
    {
        h = dummy_reader.open(error_raise, &sink);
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override { dummy_reader.close(h); }
};

struct read_case {
    int32_t length;
    int32_t filled_02; // leading bytes of 0x02, the rest 0x21
    std::vector<int> deltas;
};

TEST_F(dummy_fixture, read_fills_whole_steps_then_tail_with_progress)
{
    const read_case cases[] = {
        {0, 0, {}},
        {1, 0, {1}},
        {511, 0, {511}},
        {512, 512, {512}},
        {1000, 512, {512, 488}},
        {1024, 1024, {512, 512}},
    };
    for (const reader_memory_ops* bus : {&dummy_reader.cpu, &dummy_reader.ppu}) {
        for (const read_case& c : cases) {
            SCOPED_TRACE(testing::Message() << "length " << c.length);
            std::vector<uint8_t> buffer(static_cast<size_t>(c.length) + 1, 0xEE);
            std::vector<int> deltas;
            progress_control progress = recorders::delta_progress(&deltas);
            bus->read(h, &progress, 0x8000, c.length, buffer.data());
            for (int32_t i = 0; i < c.length; ++i)
                ASSERT_EQ(buffer[i], i < c.filled_02 ? 0x02 : 0x21) << "byte " << i;
            EXPECT_EQ(buffer[c.length], 0xEE) << "wrote past the end";
            EXPECT_EQ(deltas, c.deltas);
        }
    }
}

struct write_case {
    const reader_memory_ops* bus;
    int32_t address;
    std::vector<uint8_t> data;
    std::string echoed;
};

TEST_F(dummy_fixture, only_short_cpu_writes_are_echoed)
{
    const write_case cases[] = {
        {&dummy_reader.cpu,
         0x8000,
         {0x80, 0x00, 0x01},
         " cpu_write $8000 <- $80\n cpu_write $8001 <- $00\n cpu_write $8002 <- $01\n"},
        {&dummy_reader.cpu,
         0x6000,
         {1, 2, 3, 4, 5, 6, 7, 0xff},
         " cpu_write $6000 <- $01\n cpu_write $6001 <- $02\n cpu_write $6002 <- $03\n cpu_write $6003 <- "
         "$04\n"
         " cpu_write $6004 <- $05\n cpu_write $6005 <- $06\n cpu_write $6006 <- $07\n cpu_write $6007 <- "
         "$ff\n"},
        {&dummy_reader.cpu, 0x6000, {1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
        {&dummy_reader.cpu, 0x8000, {}, ""},
        {&dummy_reader.ppu, 0x0000, {0x80, 0x00, 0x01}, ""},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.echoed);
        log.clear();
        c.bus->write(h, c.address, static_cast<int32_t>(c.data.size()), c.data.data());
        EXPECT_EQ(log, c.echoed);
    }
}

TEST_F(dummy_fixture, buses_always_idle_and_wiring_unknown)
{
    uint8_t status[2] = {0xff, 0xff};
    dummy_reader.flash_status(h, status);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    uint8_t id[2] = {0xff, 0xff};
    dummy_reader.ppu.flash_id(h, id);
    EXPECT_EQ(id[0], 0);
    EXPECT_EQ(id[1], 0);
    EXPECT_EQ(dummy_reader.vram_connection(h), 0);
    dummy_reader.init(h);
    dummy_reader.cpu.flash_config(h, 0x8000, 0xaaaa, 0xd555, 0x100, 1);
    dummy_reader.cpu.flash_erase(h, 0x8000, flash_wait::none);
    EXPECT_EQ(log, "");
}

TEST_F(dummy_fixture, flash_program_accounts_512_whatever_it_gets)
{
    for (flash_wait wait : {flash_wait::none, flash_wait::poll, flash_wait::blocks}) {
        std::vector<int> deltas;
        progress_control progress = recorders::delta_progress(&deltas);
        // Neither data nor length is looked at: null data and length 0 do.
        EXPECT_EQ(dummy_reader.ppu.flash_program(h, &progress, 0, 0, nullptr, wait, 1), 512);
        EXPECT_EQ(deltas, std::vector<int>{512});
    }
}

TEST_F(dummy_fixture, sleeps_keep_the_readers_pace)
{
    using clock = std::chrono::steady_clock;
    auto elapsed_ms = [](clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
    };
    uint8_t buffer[1024];
    auto t = clock::now();
    dummy_reader.cpu.read(h, &null_progress, 0, sizeof buffer, buffer);
    EXPECT_GE(elapsed_ms(t), 20);
    t = clock::now();
    dummy_reader.ppu.write(h, 0, 1, buffer);
    EXPECT_GE(elapsed_ms(t), 4);
    t = clock::now();
    dummy_reader.cpu.flash_erase(h, 0x8000, flash_wait::poll);
    EXPECT_GE(elapsed_ms(t), 10);
    t = clock::now();
    dummy_reader.cpu.flash_program(h, &null_progress, 0x8000, 256, buffer, flash_wait::poll, 0);
    EXPECT_GE(elapsed_ms(t), 20);
}

TEST_F(dummy_fixture, a_stop_request_ends_a_read_through_the_callback)
{
    std::atomic<bool> stop{true};
    reader_stop_watch(&stop);
    std::vector<uint8_t> buffer(2048, 0xEE);
    std::vector<int> deltas;
    progress_control progress = recorders::delta_progress(&deltas);
    try {
        dummy_reader.cpu.read(h, &progress, 0, 2048, buffer.data());
        ADD_FAILURE() << "the read went on";
    } catch (const reader_failure& e) {
        EXPECT_STREQ(e.what(), reader_stop_text);
    }
    // The flag belongs to this thread: a job on another thread goes on.
    std::thread other([&] { dummy_reader.cpu.read(h, &progress, 0, 512, buffer.data()); });
    other.join();
    reader_stop_watch(nullptr);
    EXPECT_EQ(deltas, std::vector<int>{512});
}

} // namespace
