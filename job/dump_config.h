// The job record of the dump and work-RAM jobs, and how a job ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "memory_transfer.h"
#include "reader/reader.h"

// How a job ended. The jobs themselves return the first three and
// `cancelled`; `reader_failed` comes from the job runner, which catches the
// reader's failure.
enum class job_outcome {
    stopped_before_writing,  // refused or stopped before the writing pass: nothing touched
    writing_failed,          // the writing pass ran but did not finish its work
    completed,               // the writing pass did everything it set out to do
    reader_failed,           // the reader reported a transfer failure
    cancelled,               // the user stopped the job
};

const char* job_outcome_name(job_outcome outcome);

// What a front sounds at the end: success only when the job completed;
// failure when the writing pass failed or the reader did; nothing when the
// job stopped before writing (it said why in the log) or was cancelled.
enum class job_sound { none, success, failure };
job_sound job_outcome_sound(job_outcome outcome);

// The jobs a dump_config runs.
enum class job_kind {
    dump,           // program and character ROM into an NES image
    workram_read,   // battery-backed work RAM into a RAM image
    workram_write,  // a RAM image into the work RAM
};

struct dump_config {
    job_kind kind = job_kind::dump;
    // The board script the user chose; the core script's text argument.
    std::string script_file;
    // The NES image to write (dump), or the RAM image (work-RAM jobs).
    std::string image_file;
    // The open reader, valid while the job holds it; set by the job.
    reader_handle* handle = nullptr;
    // The reader table chosen at start-up.
    const reader_driver* driver = nullptr;
    // Dump: program ROM and character ROM. Work RAM: the RAM and a placeholder.
    // The front sets `ops` (the driver's cpu and ppu groups; null means those
    // groups), `increase` and `progress`; the job sets the rest.
    memory_transfer cpu;
    memory_transfer ppu;
    // The mapper number the user forces, or -1.
    int32_t mapper = -1;
    // The user's battery choice, written into the image header.
    bool battery = false;
    // The CRC-32 of the written image; 0 until the image is written.
    uint32_t crc = 0;
    // Where every text of the job goes.
    message_sink log{};
    // Handed to the reader's open; the standard one throws reader_failure.
    error_raise_fn error_callback = error_raise;

    // The core script; a bare name is taken from the working directory.
    std::string core_script = "dumpcore.nut";
    // Set (from any thread) to stop the job. Copies of the record share it,
    // so a front keeps one copy to cancel the job that runs on another. A
    // front that reuses a record for the next job clears it first.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // Set by a work-RAM write: the file that keeps the cartridge's previous
    // work RAM, empty when nothing was overwritten.
    std::string backup_file;

    bool cancelled() const { return cancel && cancel->load(); }
};
