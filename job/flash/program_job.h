// The flash program job: an NES image into a cartridge whose program and
// character memories are flash chips.
//
// The job loads the image, checks each side against its device, opens the
// reader and tests the connection, then runs the core script twice in fresh
// engine instances with these arguments:
//   testrun / program (d, script_file, mapper,
//                      cpu.mode, cpu.image_size, cpu.device.capacity,
//                      ppu.mode, ppu.image_size, ppu.device.capacity)
// testrun is the checking pass: its natives check and count, nothing is
// erased or programmed. Only when it succeeds and each side's requests add
// up to whole copies of its image does `program` run with the natives that
// erase, program and compare; its programming runs in two script threads
// that program_main drives side by side.
#pragma once

#include "job/job_record.h"
#include "program_config.h"

// Runs the job on the calling thread.
// - stopped_before_writing: refused before the program pass (the log says
//   why); the cartridge was not touched.
// - writing_failed: the program pass ran but did not do everything it set
//   out to: a compare failed (the log keeps "... memory compare failed,
//   offset ..."), a script error, a script thread failed, the core script
//   could not be run, or the requests fell short of what was checked.
// - completed: every checked request was written (and compared).
// - cancelled: job.cancel was set and the job stopped.
// A reader failure passes out of it as the error callback's exception,
// after the engine instance, the reader and the image have been released.
job_outcome program_job_run(program_config& job);
