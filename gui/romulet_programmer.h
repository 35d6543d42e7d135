// The worker of a flash program job.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "job/flash/program_config.h"
#include "job_thread.h"

class romulet_programmer : public job_thread {
public:
    // GUI thread. `job` is the worker's own copy; its log and gauges must be
    // bound to `link` and its cancel flag must be the link's stop flag.
    romulet_programmer(std::shared_ptr<job_link> link, const program_config& job,
                       const std::string& sound_success, const std::string& sound_fail,
                       give_back_fn give_back);
};
