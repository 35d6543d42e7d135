// The reader operation tables. Every job reaches the cartridge through one
// constant `reader_driver`; code that handles one memory holds a pointer to
// the bus group (`cpu` or `ppu`) and never asks which driver or bus it has.
//
// All operations run synchronously on the calling thread and return no error
// code: a transfer failure goes to the error callback given to `open`, which
// in a job does not return (see report.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/report.h"

// Opaque: allocated by `open`, released by `close`; its contents are the
// driver's own.
struct reader_handle;

// How a flash erase or program request waits for the chip.
enum class flash_wait : uint8_t {
    // Erase: start it and return. Program: exactly one block whatever the
    // length, no polling; the caller watches flash_status and feeds both
    // buses side by side.
    none = 0,
    // Erase: poll the bus's busy byte until idle. Program: every whole block
    // of the length, polling after each.
    poll = 1,
    // Program: every whole block of the length, without polling.
    blocks = 2,
};

// The six operations of one bus, in this order. Addresses, lengths and results
// are signed 32-bit; a flag byte counts as on only when it equals 1.
struct reader_memory_ops {
    // Reads `length` bytes at `address` into `buffer`, advancing `progress`
    // (value_add) as blocks arrive. Length 0 transfers nothing.
    void (*read)(reader_handle* h, const progress_control* progress, int32_t address, int32_t length,
                 uint8_t* buffer);
    // Writes `length` bytes of `data` starting at `address`. No progress.
    void (*write)(reader_handle* h, int32_t address, int32_t length, const uint8_t* data);
    // Tells the reader the flash chip's command addresses (for flash addresses
    // 0x0000, 0x2AAA and 0x5555 as seen on this bus), its page size and the
    // retry flag. Sent before any erase or program on the bus.
    void (*flash_config)(reader_handle* h, int32_t command_0000, int32_t command_2aaa, int32_t command_5555,
                         int32_t pagesize, uint8_t retry);
    // Starts a chip erase, waiting as `wait` says.
    void (*flash_erase)(reader_handle* h, int32_t address, flash_wait wait);
    // Programs 256-byte blocks as `wait` says (flash_wait::none: one block,
    // returns 256). skip_blank == 1 counts an all-0xFF block without sending
    // it. Returns the bytes accounted as programmed.
    int32_t (*flash_program)(reader_handle* h, const progress_control* progress, int32_t address,
                             int32_t length, const uint8_t* data, flash_wait wait, uint8_t skip_blank);
    // Reads the chip's two identification bytes.
    void (*flash_id)(reader_handle* h, uint8_t id[2]);
};

struct reader_driver {
    const char* name; // "zelko" or "dummy"; informational only
    // Opens the reader; null when none could be found or opened. Both
    // arguments are kept by the handle: `raise` receives every transfer
    // failure, `log` the driver's own output.
    reader_handle* (*open)(error_raise_fn raise, const message_sink* log);
    // Closes the reader and frees the handle. Exactly once per open.
    void (*close)(reader_handle* h);
    // Puts a freshly opened reader into its starting state.
    void (*init)(reader_handle* h);
    // Busy bytes of both buses' flash programming: [0] CPU, [1] PPU; 0 = idle.
    void (*flash_status)(reader_handle* h, uint8_t status[2]);
    // The cartridge's nametable wiring byte, decoded by
    // usb_protocol::wiring_mirroring.
    uint8_t (*vram_connection)(reader_handle* h);
    reader_memory_ops cpu;
    reader_memory_ops ppu;
};

// Why the USB reader's last open on this thread returned null, as one line:
// nothing with its IDs and strings was found (with what was looked for), or a
// device with its IDs could not be opened (with the library's reason and the
// fix). Empty after an open that found the reader.
std::string usb_reader_open_problem();

// The software stand-in: patterns, echoed short CPU writes, pacing sleeps.
extern const reader_driver dummy_reader;
// The USB reader "zelko", reached through usb_backend.h; its firmware values
// come from usb_settings.h and it finds its device as usb_discovery.h says.
extern const reader_driver usb_reader;

// Cooperative stop. A job's worker thread names the flag that cancels it;
// from then on every driver operation on that thread checks it before each
// request, pacing sleep and busy poll, and when it is set hands
// `reader_stop_text` to the handle's error callback instead of going on (a
// callback that returns makes the operation give up at once). This is how a
// poll on a reader that never reports idle still ends. The flag is per
// thread: other threads, tests included, are unaffected. Null stops watching.
void reader_stop_watch(const std::atomic<bool>* flag);
bool reader_stop_requested();
extern const char* const reader_stop_text;
