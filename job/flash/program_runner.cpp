#include "program_runner.h"

#include <chrono>
#include <string>

#include <cstdio>
#include "program_job.h"
#include "program_natives.h"

namespace {

std::string side_text(const flash_memory& m, const char* name, bool whole)
{
    if (m.planned <= 0) return std::string(name) + " nothing";
    char text[160];
    if (whole)
        std::snprintf(text, sizeof text, "%s %s 0x%06x bytes", name, m.device.name.c_str(),
                      static_cast<unsigned>(m.planned));
    else
        std::snprintf(text, sizeof text, "%s %s 0x%06x of 0x%06x bytes", name, m.device.name.c_str(),
                      static_cast<unsigned>(m.done < m.planned ? m.done : m.planned),
                      static_cast<unsigned>(m.planned));
    return text;
}

// The job's last line: what both chips hold now, how long it took, and
// whether the result was read back.
void summary_print(const program_config& job, const job_result& r, double seconds)
{
    if (!job.program_started) {
        if (r.outcome != job_outcome::cancelled)
            job_print(job, "not programmed: nothing was erased or programmed\n");
        else
            job_print(job, "cancelled before programming: nothing was erased or programmed\n");
        return;
    }
    const bool whole = r.outcome == job_outcome::completed;
    std::string line = whole ? "programmed: " : "not finished: ";
    line += side_text(job.cpu, "program flash", whole) + ", " + side_text(job.ppu, "character flash", whole);
    char time[32];
    std::snprintf(time, sizeof time, ", %.1f s", seconds);
    line += time;
    if (whole)
        line += job.compare ? ", verified" : ", unverified (no compare)";
    else
        line += ": the chips are partly programmed; program them again";
    job_print(job, "%s\n", line.c_str());
}

} // namespace

job_result program_run(program_config& job)
{
    job.program_started = false;
    const auto begin = std::chrono::steady_clock::now();
    job_result r = job_run_caught(job, [&] { return program_job_run(job); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (job.summary) summary_print(job, r, seconds);
    return r;
}
