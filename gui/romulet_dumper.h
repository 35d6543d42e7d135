// The worker of a dump or work-RAM job.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "job/dump_config.h"
#include "job_thread.h"

class cartridge_database;

class romulet_dumper : public job_thread {
public:
    // GUI thread. `job` is the worker's own copy; its log and gauges must be
    // bound to `link` and its cancel flag must be the link's stop flag.
    // `database` (null for work-RAM jobs) names the cartridge after a
    // completed dump; it belongs to the page and outlives the worker (the
    // window waits for its workers before the pages go).
    romulet_dumper(std::shared_ptr<job_link> link, const dump_config& job, const cartridge_database* database,
                   const std::string& sound_success, const std::string& sound_fail, give_back_fn give_back);
};
