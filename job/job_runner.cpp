#include "job_runner.h"

#include "cancel_reader.h"
#include "dump_job.h"
#include "image/cartridge_database.h"
#include "job_pass.h"
#include "workram_job.h"

job_result job_run(dump_config& job, const cartridge_database* database)
{
    job_result result;
    try {
        switch (job.mode) {
        case 0:
            result.outcome = dump_job_run(job);
            break;
        case 1:
        case 2:
            result.outcome = workram_job_run(job);
            break;
        default:
            result.outcome = job_outcome::stopped_before_writing;
            break;
        }
    } catch (const reader_failure& e) {
        if (job.cancelled()) {
            result.outcome = job_outcome::cancelled;
        } else {
            result.outcome = job_outcome::reader_failed;
            result.failure = e.what();
            if (!result.failure.empty())
                job_print(job, "%s", result.failure.c_str());
        }
    }
    if (result.outcome == job_outcome::cancelled)
        job_print(job, "%s", cancel_reader_text);
    if (job.mode == 0 && result.outcome == job_outcome::completed) {
        result.crc = job.crc;
        if (database)
            database->print_cartridge(job.crc, &job.log);
    }
    return result;
}
