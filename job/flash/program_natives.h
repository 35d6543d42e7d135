// The natives of the flash program job's two passes and the scheduler that
// programs both chips side by side. Internal to the flash jobs.
//
// Checking pass: command addresses are set, program requests are checked
// against their windows and added up, `vram_mirrorfind` compares the
// cartridge's nametable wiring with the image's, and nothing reaches the
// flash. Program pass: erase, wait, and program requests that suspend the
// calling script thread until `program_main` has written (and, with compare
// set, compared) them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "job/script_host.h"
#include "program_config.h"

// What the scripts see as `d`.
struct program_context {
    program_config& job;
    // The reader table behind job.handle (the cancel wrapper in a job).
    const reader_driver* reader;
    // The pass's instance: program requests must come from its threads.
    engine::vm* main = nullptr;

    // Per side (0 program flash, 1 character flash), program pass only.
    struct side_record {
        int32_t requested = 0; // sum of the request lengths made
        int32_t finished = 0;  // of those, written (and compared) in full
        bool open = false;     // the current request is not yet finished
    } side[2];

    // The program pass did not do everything it set out to: a compare
    // failed, a script thread failed, or the reader took no data.
    bool compare_failed = false;
    bool thread_failed = false;
    bool stalled = false;
    // The core script has no identify function.
    bool no_identify = false;

    program_context(program_config& j, const reader_driver* r) : job(j), reader(r) {}
};

extern const script_native_entry program_checking_natives[];
extern const script_native_entry program_writing_natives[];
// The identify pass, before the checking pass: bus writes, reads and the
// chip ID; nothing erases or programs.
extern const script_native_entry program_identify_natives[];

// Program request windows (see transfer_window).
extern const transfer_window cpu_program_window; // 0x8000..0x10000, 0x100..0x4000
extern const transfer_window ppu_program_window; // 0x0000..0x2000, 0x100..0x2000

// Scheduler ticks in milliseconds, and the erase poll interval.
constexpr int program_tick_ms = 2;
constexpr int program_compare_tick_ms = 6;
constexpr int erase_poll_ms = 2;

// The unit the reader programs: request lengths must be whole multiples.
constexpr int32_t program_block = 0x100;

// The side's flash configuration to the reader.
void flash_config_send(program_context& c, flash_memory& m);
// Waits until no reader request runs on the named buses, so that a bus
// write cannot break a chip's command sequence or move the banks under it.
// Negative (raised) when the job was stopped.
int flash_bus_idle_wait(engine::vm* v, program_context& c, bool cpu, bool ppu);
// Raises when the job was stopped; 0 otherwise.
int flash_cancel_point(engine::vm* v, program_context& c);
// One single-byte bus write per pair, in order.
void flash_cycles_write(program_context& c, flash_memory& m,
                        const std::vector<std::pair<int32_t, uint8_t>>& pairs);

// Reads a byte programmed cycle by cycle back this often, 1 ms apart,
// before it counts as not taken (a byte takes at most a few hundred
// microseconds on the table's chips).
constexpr int cycle_program_polls = 20;

// Sleeps through the job's sleep, or the thread's without one.
void program_sleep(const program_config& job, int ms);
