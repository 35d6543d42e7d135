// Shared pieces of the flash job tests: a recording fake reader with two
// flash chips whose busy bytes a test scripts, a test with a log and a
// temporary folder, and NES images.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "job/flash/program_config.h"
#include "reader/reader.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_test.h"
#include "tests/support/recording_reader.h"
#include "tests/support/test_data.h"

// A reader without hardware. Each bus holds a flash array (CPU: $8000-$FFFF
// as `prg`, PPU: $0000-$1FFF as `chr`) that flash_program writes a 256-byte
// block into; reads return the arrays. Every call is recorded in `events`:
//   "sleep <ms>" (through sleep()), "status <c> <p>", "config cpu 8000 aaaa 9555 1 0",
//   "erase cpu aaaa", "program cpu 8000", "read cpu 8000 0100", "write cpu 8000 01"
// `busy` holds the answers of the next status reads (then idle).
struct flash_fake : recording_reader {
    std::vector<uint8_t> prg = std::vector<uint8_t>(0x8000, 0xFF);
    std::vector<uint8_t> chr = std::vector<uint8_t>(0x2000, 0xFF);
    std::deque<std::array<uint8_t, 2>> busy;
    // A program byte that always reads back with bit 0 clear (-1: none).
    int32_t stuck_cpu_address = -1;
    // The status read (counting from 0) that raises a transfer failure.
    int fail_at_status = -1;
    // The status read that sets `cancel`.
    int cancel_at_status = -1;
    // The CPU write (counting from 0) that raises a transfer failure.
    int fail_at_write = -1;

    // Set by the fake.
    int statuses = 0, writes = 0;
    // The events that start with one of the prefixes, in order.
    std::vector<std::string> only(std::initializer_list<const char*> prefixes) const;
    // The sleep a job with this fake uses: recorded, never slept.
    void sleep(int ms) { events.push_back("sleep " + std::to_string(ms)); }
};

extern const reader_driver flash_fake_driver;
extern flash_fake* flash_fake_current;

class flash_test : public folder_test {
protected:
    flash_test() : folder_test("romulet-flash-") {}
    void SetUp() override;
    void TearDown() override;

    // A record that programs image.nes from the temporary folder with the
    // core script `core_text` (written as core.nut) and the fake reader;
    // both devices are "dummy"-like 512 KiB chips that need an erase. The
    // record reads no chip IDs and prints no closing line.
    program_config make_job(const std::string& core_text);

    flash_fake m_fake;
    captured_log m_log;
};

// A 512 KiB device that needs an erase, named `name`.
flash_device test_device(const std::string& name = "test");
