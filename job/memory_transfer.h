// One memory as a job transfers it: the memory itself (name, size, buffer)
// and what the two passes keep about it.
#pragma once

#include <cstdint>

#include "image/nes_image.h"
#include "increase.h"
#include "reader/reader.h"

// Which way the job moves the memory's bytes.
enum class memory_direction : int32_t {
    written = 0, // from a file into the cartridge
    read = 1,    // from the cartridge into a file
    unused = 2,  // not transferred by this job
};

struct memory_transfer : memory_image {
    const reader_memory_ops* ops = nullptr; // the bus group that reads and writes it
    int32_t offset = 0;                     // bytes transferred so far in the writing pass
    memory_direction direction = memory_direction::unused;
    int32_t count = 0;                              // bytes the checking pass declared
    increase_choice increase = increase_choice::x1; // handed to the core script
    int32_t open_bus_bytes = 0;                     // CPU bytes read that equal their address's high byte
    progress_control progress = null_progress;      // the gauge of this memory
};

// Sets size 0, offset 0, the direction, data null and the counts 0; keeps what the
// front set (ops, name, increase, progress).
void memory_transfer_reset(memory_transfer& m, memory_direction direction);
