#include "romulet_dumper.h"

#include "image/cartridge_database.h"
#include "job/job_runner.h"

romulet_dumper::romulet_dumper(std::shared_ptr<job_link> link, const dump_config& job,
                               const cartridge_database* database, const std::string& sound_success,
                               const std::string& sound_fail, give_back_fn give_back)
    : job_thread(
          std::move(link),
          [job = dump_config(job), database](job_link&) mutable { return job_run(job, database); },
          sound_success, sound_fail, std::move(give_back))
{
}
