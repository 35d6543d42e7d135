// Runs one flash program job to its end on the calling thread: the part of
// a worker that every front shares. Fronts add their sounds and widgets
// around it (job_outcome_sound) and only read what it reports.
#pragma once

#include "job/job_runner.h"
#include "program_config.h"

// Runs program_job_run. A reader failure is caught and its text printed
// through job.log unchanged (outcome reader_failed, text in `failure`). A
// job stopped through job.cancel reports `cancelled` and prints
// "cancelled\n"; it has closed the engine instance and the reader and
// released the image.
job_result program_run(program_config& job);
