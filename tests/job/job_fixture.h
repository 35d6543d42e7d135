// Shared pieces of the job tests: a sink that keeps the log, a fast fake
// reader that records what reaches it, and a temporary folder for scripts
// and images.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job/dump_config.h"
#include "reader/reader.h"

// The job's log, kept in a string.
struct captured_log {
    std::string text;
    // When set, every print is also recorded there as "print <text>", so a
    // test sees the log and the reader's calls in one order.
    std::vector<std::string>* events = nullptr;
    message_sink sink();
};

// A reader without hardware or delays. CPU $8000-$FFFF shows `prg`
// (repeating), $6000-$7FFF `wram`; the PPU bus shows `chr`. Every call is
// recorded in `events` ("open", "init", "read cpu 8000 4000", ...).
struct fake_reader {
    std::vector<uint8_t> prg = std::vector<uint8_t>(0x8000, 0x11);
    std::vector<uint8_t> chr = std::vector<uint8_t>(0x2000, 0x22);
    std::vector<uint8_t> wram = std::vector<uint8_t>(0x2000, 0x33);
    bool chr_ram = false;       // PPU writes stick
    bool wram_keeps = true;     // CPU writes to $6000-$7FFF stick
    bool unstable = false;      // every read returns different bytes
    bool open_fails = false;
    uint8_t wiring = 10;        // vram_connection's answer
    int fail_at_read = -1;      // this read (counting from 0) raises
    int cancel_at_read = -1;    // this read sets `cancel`
    std::atomic<bool>* cancel = nullptr;
    // Set by the fake.
    std::vector<std::string> events;
    int opens = 0, closes = 0, reads = 0;
    bool is_open() const { return opens > closes; }
    size_t count(const std::string& prefix) const;
};

// The fake's driver table; the fake in use is `fake_reader_current`.
extern const reader_driver fake_driver;
extern fake_reader* fake_reader_current;

class job_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `text` into the temporary folder and returns its path.
    std::string write_file(const std::string& name, const std::string& text);
    std::string write_bytes(const std::string& name, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_bytes(const std::string& path);
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // A record for `mode` that runs core.nut from the temporary folder with
    // the fake reader and writes out.nes / ram.sav there.
    dump_config make_job(int mode, const std::string& core_text);

    fake_reader m_fake;
    captured_log m_log;
    std::filesystem::path m_dir;
};

// The repository's shipped scripts.
std::string scripts_dir();
