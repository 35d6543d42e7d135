// The dump job: program and character ROM into an NES image, in two passes.
//
// The checking pass runs the core script's dump(d, script_file, mapper,
// cpu.increase, ppu.increase) with natives that only check and count; only
// when it succeeds is the reader opened, initialised and its connection
// tested, and the writing pass runs the same call with natives that transfer.
#pragma once

#include "dump_config.h"

// Runs a dump (mode 0). A reader failure raised through the error callback
// passes out of it after the engine instance, the buffers and the reader have
// been released (the reader is closed, so the next job can open it).
job_outcome dump_job_run(dump_config& job, job_passes passes = job_passes::both);

// Offset 0, `size` zeroed bytes (any previous buffer released), the gauge's
// range set to `size` and its value to 0.
void memory_transfer_allocate(memory_transfer& m);
