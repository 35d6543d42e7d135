#include "romulet_programmer.h"

#include "job/flash/program_runner.h"

romulet_programmer::romulet_programmer(std::shared_ptr<job_link> link, const program_config& job,
                                       const std::string& sound_success, const std::string& sound_fail,
                                       give_back_fn give_back)
    : job_thread(
          std::move(link), [job = program_config(job)](job_link&) mutable { return program_run(job); },
          sound_success, sound_fail, std::move(give_back))
{
}
