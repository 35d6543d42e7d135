// The work-RAM job: battery-backed RAM into a RAM image (mode 1), or a RAM
// image into the cartridge with every block verified (mode 2).
//
// Same two passes as the dump, with the core script's
// workram_rw(d, script_file, cpu.increase). A write never loses the save on
// the cartridge: each block's current bytes are read before it is written,
// and after the job they are saved beside the RAM image under a name with the
// date and time (job.backup_file; the log names it).
#pragma once

#include "dump_config.h"

job_outcome workram_job_run(dump_config& job, job_passes passes = job_passes::both);

// The backup name for `image_file` at the given time:
// "dir/game.sav" -> "dir/game.before-20261220-083645.sav".
std::string workram_backup_name(const std::string& image_file, long long unix_time);
