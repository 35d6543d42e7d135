// Shared pieces of the job tests: a fast fake reader that records what
// reaches it, and a test with a log and a temporary folder for scripts and
// images.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "job/dump_config.h"
#include "reader/reader.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_test.h"
#include "tests/support/recording_reader.h"
#include "tests/support/test_data.h"

// A reader without hardware or delays. CPU $8000-$FFFF shows `prg`
// (repeating), $6000-$7FFF `wram`; the PPU bus shows `chr`. Every call is
// recorded in `events` ("open", "init", "read cpu 8000 4000", ...).
struct fake_reader : recording_reader {
    // Varied bytes: a dump refuses memories that read as one repeated byte.
    std::vector<uint8_t> prg = random_bytes(0x8000, 11);
    std::vector<uint8_t> chr = random_bytes(0x2000, 22);
    std::vector<uint8_t> wram = std::vector<uint8_t>(0x2000, 0x33);
    bool chr_ram = false;    // PPU writes stick
    bool wram_keeps = true;  // CPU writes to $6000-$7FFF stick
    bool unstable = false;   // every read returns different bytes
    int fail_at_read = -1;   // this read (counting from 0) raises
    int cancel_at_read = -1; // this read sets `cancel`
    // Set by the fake.
    int reads = 0;
};

// The fake's driver table; the fake in use is `fake_reader_current`.
extern const reader_driver fake_driver;
extern fake_reader* fake_reader_current;

class job_test : public folder_test {
protected:
    job_test() : folder_test("romulet-job-") {}
    void SetUp() override;
    void TearDown() override;

    // A record for `mode` that runs core.nut from the temporary folder with
    // the fake reader and writes out.nes / ram.sav there.
    dump_config make_job(job_kind kind, const std::string& core_text);

    fake_reader m_fake;
    captured_log m_log;
};
