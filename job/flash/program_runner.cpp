#include "program_runner.h"

#include "program_job.h"
#include "program_natives.h"

job_result program_run(program_config& job)
{
    return job_run_caught(
        job, [&] { return program_job_run(job); }, [&](const char* text) { program_print(job, "%s", text); });
}
