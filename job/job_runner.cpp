#include "job_runner.h"

#include "dump_job.h"
#include "image/cartridge_database.h"
#include "job_pass.h"
#include "workram_job.h"

job_result job_run(dump_config& job, const cartridge_database* database)
{
    job_result result = job_run_caught(
        job,
        [&] {
            switch (job.kind) {
            case job_kind::dump:
                return dump_job_run(job);
            case job_kind::workram_read:
            case job_kind::workram_write:
                return workram_job_run(job);
            }
            return job_outcome::stopped_before_writing;
        },
        [&](const char* text) { job_print(job, "%s", text); });
    if (job.kind == job_kind::dump && result.outcome == job_outcome::completed) {
        result.crc = job.crc;
        if (database)
            database->print_cartridge(job.crc, &job.log);
    }
    return result;
}
