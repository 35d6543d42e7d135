// Runs one dump or work-RAM job to its end on the calling thread: the part
// of a worker that every front shares. Fronts add their sounds and widgets
// around it and only read what it reports.
#pragma once

#include <cstdint>
#include <string>

#include "dump_config.h"

class cartridge_database;

struct job_result {
    job_outcome outcome = job_outcome::stopped_before_writing;
    // The CRC-32 of the written image; 0 when none was written.
    uint32_t crc = 0;
    // The reader's failure text, when the reader ended the job.
    std::string failure;
};

// Runs the job that `job.mode` names (0 dump, 1 work-RAM read, 2 work-RAM
// write; any other mode runs nothing). A reader failure is caught and its
// text printed through job.log unchanged. A job stopped through job.cancel
// reports `cancelled` and prints "cancelled\n"; it has released everything,
// closed the reader and written no image. After a completed dump the
// cartridge is looked up in `database` (when given) and printed.
job_result job_run(dump_config& job, const cartridge_database* database = nullptr);
