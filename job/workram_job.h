// The work-RAM job: battery-backed RAM into a RAM image (mode 1), or a RAM
// image into the cartridge with every block verified (mode 2).
//
// Same two passes as the dump, with the core script's
// workram_rw(d, script_file, cpu.increase). A write never loses the save on
// the cartridge: between the checking and the writing pass a backup pass
// reads the whole RAM the way a read would, and it is saved (and synced)
// beside the RAM image under a name with the date and time (job.backup_file;
// the log names it) before the first byte is written; when it cannot be
// saved the job stops there. A RAM image longer than the RAM is refused
// unless job.longer_image_allowed. A read that replaces a RAM image keeps
// the old one under such a name first.
#pragma once

#include "dump_config.h"

job_outcome workram_job_run(dump_config& job, job_passes passes = job_passes::both);

// The backup name for `image_file` at the given time:
// "dir/game.sav" -> "dir/game.before-20261220-083645.sav".
std::string workram_backup_name(const std::string& image_file, long long unix_time);
