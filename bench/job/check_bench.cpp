// Host time of the checking pass of every shipped dump and work-RAM board
// script: the dump's at Auto (the largest sizes the script reads) and, for
// work-RAM scripts, the work-RAM read's at x4. No reader is opened.
//
// Target: each checking pass under 5 ms.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "job/dump_job.h"
#include "job/workram_job.h"
#include "reader/reader.h"

namespace {

void quiet_vprint(void*, const char*, va_list) {}
void quiet_print(void*, const char*, ...) {}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median milliseconds of `runs` checking passes; -1 when the pass refuses.
double time_pass(const std::string& scripts, const std::string& script, job_kind kind, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        dump_config job;
        job.kind = kind;
        job.core_script = scripts + "/dumpcore.nut";
        job.script_file = scripts + "/" + script;
        job.image_file = "unused";
        job.driver = &dummy_reader;
        job.cpu.ops = &dummy_reader.cpu;
        job.ppu.ops = &dummy_reader.ppu;
        job.cpu.increase = kind == job_kind::dump ? increase_choice::automatic : increase_choice::x4;
        job.ppu.increase = increase_choice::x4;
        job.log = message_sink{nullptr, quiet_print, quiet_vprint};
        auto t0 = std::chrono::steady_clock::now();
        job_outcome r = kind == job_kind::dump ? dump_job_run(job, job_passes::checking_only)
                                               : workram_job_run(job, job_passes::checking_only);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (r != job_outcome::completed) return -1;
    }
    return median(times);
}

} // namespace

int main()
{
    const std::string scripts = std::string(ROMULET_SOURCE_DIR) + "/scripts";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scripts)) {
        std::string ext = e.path().extension().string();
        if (ext == ".ad" || ext == ".ae") names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Jobs run in the scripts folder, as the fronts run them: a board script
    // loads its own parts by their bare names.
    std::filesystem::current_path(scripts);
    const int runs = 15;
    int over = 0;
    std::printf("checking pass per board script, median of %d runs (target < 5 ms)\n", runs);
    std::printf("  %-16s %12s %12s\n", "script", "dump (ms)", "work RAM (ms)");
    for (const std::string& n : names) {
        double dump = time_pass(scripts, n, job_kind::dump, runs);
        bool ram = n.size() > 3 && n.compare(n.size() - 3, 3, ".ae") == 0;
        double work = ram ? time_pass(scripts, n, job_kind::workram_read, runs) : 0;
        char work_text[32] = "-";
        if (ram) std::snprintf(work_text, sizeof work_text, work < 0 ? "refused" : "%.3f", work);
        char dump_text[32];
        std::snprintf(dump_text, sizeof dump_text, dump < 0 ? "refused" : "%.3f", dump);
        std::printf("  %-16s %12s %12s\n", n.c_str(), dump_text, work_text);
        if (dump < 0 || dump >= 5 || work < 0 || work >= 5) ++over;
    }
    std::printf("scripts refused or over the target: %d\n", over);
    return 0;
}
