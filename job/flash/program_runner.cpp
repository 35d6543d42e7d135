#include "program_runner.h"

#include "job/cancel_reader.h"
#include "program_job.h"
#include "program_natives.h"

job_result program_run(program_config& job)
{
    job_result result;
    try {
        result.outcome = program_job_run(job);
    } catch (const reader_failure& e) {
        if (job.cancelled()) {
            result.outcome = job_outcome::cancelled;
        } else {
            result.outcome = job_outcome::reader_failed;
            result.failure = e.what();
            if (!result.failure.empty())
                program_print(job, "%s", result.failure.c_str());
        }
    }
    if (result.outcome == job_outcome::cancelled)
        program_print(job, "%s", cancel_reader_text);
    return result;
}
