#include "job_record.h"

#include <cstdarg>
#include <cstdio>

#include "base/sink_print.h"

const char* job_outcome_name(job_outcome outcome)
{
    switch (outcome) {
    case job_outcome::stopped_before_writing:
        return "stopped before writing";
    case job_outcome::writing_failed:
        return "writing failed";
    case job_outcome::completed:
        return "completed";
    case job_outcome::reader_failed:
        return "reader failed";
    case job_outcome::cancelled:
        return "cancelled";
    }
    return "unknown";
}

job_sound job_outcome_sound(job_outcome outcome)
{
    switch (outcome) {
    case job_outcome::completed:
        return job_sound::success;
    case job_outcome::writing_failed:
    case job_outcome::reader_failed:
        return job_sound::failure;
    default:
        return job_sound::none;
    }
}

void job_print(const job_record& job, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    sink_vprint(&job.log, format, args);
    va_end(args);
    if (!job.log.print) std::fflush(stdout);
}

void job_print_reader_open_error(const job_record& job)
{
    job_print(job, "reader open error\n");
    if (job.driver != &usb_reader) return;
    const std::string why = usb_reader_open_problem();
    if (!why.empty()) job_print(job, "%s\n", why.c_str());
}
