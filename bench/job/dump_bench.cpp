// Host time of a full dump: a 512 KiB + 256 KiB MMC3 cartridge through the
// simulated reader with no transfer delay, both passes, the image save and
// the database lookup; and the checking pass alone.
//
// Targets: the whole job under 50 ms, the checking pass under 5 ms.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "image/cartridge_database.h"
#include "image/nes_image.h"
#include "job/job_runner.h"
#include "reader/sim/sim_reader.h"

namespace {

void quiet_vprint(void*, const char*, va_list) {}
void quiet_print(void*, const char*, ...) {}

reader_handle* never_open(error_raise_fn, const message_sink*)
{
    return nullptr;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    const std::string scripts = std::string(ROMULET_SOURCE_DIR) + "/scripts";
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("romulet-job-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    sim_cartridge_setup setup;
    setup.mapper = 4;
    setup.variant = "TLROM";
    std::mt19937 gen(7);
    setup.prg.resize(0x80000);
    setup.chr.resize(0x40000);
    for (uint8_t& b : setup.prg) b = static_cast<uint8_t>(gen());
    for (uint8_t& b : setup.chr) b = static_cast<uint8_t>(gen());
    uint32_t crc =
        crc32_update(crc32(setup.prg.data(), setup.prg.size()), setup.chr.data(), setup.chr.size());

    sim_options options;
    options.time_scale = 0;
    std::string error;
    std::unique_ptr<sim_session> session = sim_session_build(setup, options, &error);
    if (!session) {
        std::fprintf(stderr, "no simulated cartridge: %s\n", error.c_str());
        return 1;
    }
    char xml[256];
    std::snprintf(
        xml, sizeof xml,
        "<db><game name=\"Bench\" region=\"USA\" catalog=\"B\"><cartridge crc=\"%08X\"/></game></db>", crc);
    cartridge_database database(xml, std::strlen(xml));
    database.build_index();

    auto make_job = [&](const reader_driver* driver) {
        dump_config job;
        job.core_script = scripts + "/dumpcore.nut";
        job.script_file = scripts + "/txrom.ad";
        job.image_file = (dir / "bench.nes").string();
        job.driver = driver;
        job.cpu.ops = &driver->cpu;
        job.ppu.ops = &driver->ppu;
        job.cpu.increase = increase_choice::automatic;
        job.ppu.increase = increase_choice::x2;
        job.log = message_sink{nullptr, quiet_print, quiet_vprint};
        return job;
    };

    // The checking pass alone: a reader that cannot be opened stops the job
    // right after it.
    reader_driver closed = usb_reader;
    closed.open = never_open;
    const int runs = 30;
    std::vector<double> checking, full, cpu;
    for (int i = 0; i < runs; ++i) {
        dump_config job = make_job(&closed);
        auto t0 = std::chrono::steady_clock::now();
        job_run(job);
        checking.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    for (int i = 0; i < runs; ++i) {
        dump_config job = make_job(&usb_reader);
        std::clock_t c0 = std::clock();
        auto t0 = std::chrono::steady_clock::now();
        job_result r = job_run(job, &database);
        full.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
        if (r.outcome != job_outcome::completed || r.crc != crc) {
            std::fprintf(stderr, "the dump did not complete (%s)\n", job_outcome_name(r.outcome));
            return 1;
        }
    }
    std::filesystem::remove_all(dir);

    std::printf("MMC3 512 KiB + 256 KiB, simulated reader, no transfer delay, %d runs\n", runs);
    std::printf("  checking pass:          median %7.3f ms, best %7.3f ms (target < 5 ms)\n",
                median(checking), *std::min_element(checking.begin(), checking.end()));
    std::printf("  full dump (both passes, save, lookup): median %7.3f ms, best %7.3f ms (target < 50 ms)\n",
                median(full), *std::min_element(full.begin(), full.end()));
    std::printf("  full dump, process CPU time:            median %7.3f ms\n", median(cpu));
    return 0;
}
