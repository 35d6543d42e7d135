// The job record of the flash program job and the state of its two sides.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flash_device.h"
#include "image/nes_image.h"
#include "placement.h"
#include "job/job_record.h"

// One side of the job: the program flash on the CPU bus or the character
// flash on the PPU bus. The front sets `ops`, `device`, `mode` and
// `progress`; the job sets the rest.
struct flash_memory {
    // The side's bus group of the driver; null means the driver's own.
    const reader_memory_ops* ops = nullptr;
    flash_device device;
    // "Program Flash" or "Charcter Flash"; set by the job.
    const char* title = "";
    // Bytes of image data for this side (a whole multiple of 8 KiB).
    int32_t image_size = 0;
    // Offset in the image data of the next byte to program; always in
    // 0..image_size-1 while image_size is above 0, wrapping at image_size.
    int32_t image_offset = 0;
    // Placement chosen on the page, handed to the core script. Forced to
    // empty when the image has no data for this side.
    flash_placement mode = flash_placement::empty;
    // The side's image bytes, owned by the loaded image.
    const uint8_t* image_data = nullptr;
    // The current program request: next bus address and bytes not yet handed
    // to the reader (below 0 when its length was not a whole number of units).
    int32_t address = 0;
    int32_t remaining = 0;
    // Sum of the program request lengths of the checking pass.
    int32_t planned = 0;
    // Bytes handed to the reader in the program pass.
    int32_t done = 0;
    // The current request as it was made: start, length and image offset.
    int32_t request_address = 0;
    int32_t request_length = 0;
    int32_t request_offset = 0;
    // The flash configuration must reach the reader before the next erase or
    // program request (set by every command address change).
    bool config_pending = false;
    // Bus addresses through which the chip's command addresses 0x0000,
    // 0x2AAA and 0x5555 are reached.
    int32_t command_0000 = 0;
    int32_t command_2aaa = 0;
    int32_t command_5555 = 0;
    progress_control progress = null_progress;

    // The device is to be chosen from the chip's ID (the front's "auto").
    bool device_auto = false;
    // Boards whose command cycles need bank switches between them: the bus
    // writes (address, value) that go before every data byte, the last of
    // them selecting the data's bank. Empty: the reader's own program
    // request programs the side.
    std::vector<std::pair<int32_t, uint8_t>> unlock;
    // The chip's answer to the ID command, read before anything is erased:
    // the two bytes at chip offsets 0 and 1 without and with the command.
    bool id_read = false;
    uint8_t id_before[2] = {0, 0};
    uint8_t id[2] = {0, 0};
    // A program or erase request may still run in the reader on this bus.
    bool in_flight = false;
};

// The flash program job's record; `image_file` is the NES image to write
// into the cartridge.
struct program_config : job_record {
    flash_memory cpu;
    flash_memory ppu;
    // From the loaded image: its mapper number and mirroring.
    int32_t mapper = 0;
    nes_mirroring mirroring = nes_mirroring::horizontal;
    // Compare every finished program request with the image.
    bool compare = false;
    // Read the chips' IDs before the checking pass (a front without a
    // cartridge, such as the command line's check, turns it off).
    bool identify = true;
    // Finish a chip that already holds part of the image: sectors that hold
    // their bytes are kept, only those that differ are erased, and requests
    // that read back right are not programmed again (chips with sector
    // erase; the others are erased whole as ever).
    bool resume = false;
    // "auto" devices are looked up in this table by the chip's ID.
    std::string device_table = "flashdevice.nut";
    // Print the one summary line at the job's end (the command line's
    // check, which programs nothing, turns it off).
    bool summary = true;
    // Whether the checking pass compares the cartridge's nametable wiring
    // with the image's. Off when there is no cartridge to ask (the command
    // line's check), where a mismatch would only be the stand-in's answer.
    bool wiring_check = true;
    // Set by the job: the program pass began (the chips may have been
    // erased since).
    bool program_started = false;
    // The job's own waits (the scheduler tick, the erase poll) in
    // milliseconds. Empty: the worker thread sleeps. A front that runs the
    // simulated reader passes the simulation's sleep, so that simulated
    // chips see the time pass.
    std::function<void(int ms)> sleep;

    program_config() : job_record("programcore.nut") {}
};

// Titles of the two sides, used in the job's messages.
extern const char program_flash_title[];   // "Program Flash"
extern const char character_flash_title[]; // "Charcter Flash"
// The core script's function that reads the chips' IDs before the checking
// pass; a core script without it is run without ID checks.
extern const char identify_entry[]; // "identify"
// What one USB request takes on the reader, for the time estimates of
// boards programmed byte by byte.
constexpr double usb_request_ms = 1.0;
