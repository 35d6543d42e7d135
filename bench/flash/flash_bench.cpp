// Programming time of the flash program job: 512 KiB of program flash and
// 256 KiB of character flash on a simulated MMC3 flash cartridge (tkrom.ag)
// whose chips keep their datasheet times on the simulated clock, which
// moves only when the job sleeps.
//
// For each pair of chips it prints, per side, the blocks, the chip's time
// per 256-byte block, the side's programming time and the lower bound of
// that side (blocks times the larger of the scheduler tick and the block
// time). The job's bound is the slower side's. Target: within 10 % of it.
// A chip whose block time is not a whole number of ticks cannot reach it:
// the scheduler sees a block finish only at the next tick, so each block
// costs its time rounded up to whole ticks.
//
// It also shows the two gauges over time (percent of each side at every
// tenth of the programming time) and the longest stretch in which a side
// that still had work saw its gauge stand still.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "job/flash/flash_device.h"
#include "job/flash/placement.h"
#include "job/flash/program_natives.h"
#include "job/flash/program_runner.h"
#include "reader/sim/sim_reader.h"
#include "reader/usb_backend.h"
#include "tests/support/test_data.h"

namespace {

void log_vprint(void*, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
}

void log_print(void* object, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log_vprint(object, format, args);
    va_end(args);
}

// One gauge: every advance with the simulated time it happened at.
struct gauge_record {
    const sim_clock* clock = nullptr;
    int range = 0;
    int value = 0;
    std::vector<std::pair<uint64_t, int>> advances; // time in us, value after
};

void gauge_range(void* g, int count)
{
    static_cast<gauge_record*>(g)->range = count;
}

void gauge_value(void* g, void*, int value)
{
    static_cast<gauge_record*>(g)->value = value;
}

void gauge_add(void* g, void*, int delta)
{
    auto* r = static_cast<gauge_record*>(g);
    r->value += delta;
    r->advances.emplace_back(r->clock->now_us, r->value);
}

void label_print(void*, const char*, ...) {}

progress_control gauge_of(gauge_record* r)
{
    return progress_control{r, nullptr, gauge_range, gauge_value, gauge_add, label_print};
}

void sim_sleep(int ms)
{
    const usb_backend* b = usb_backend_current();
    b->sleep_ms(b->context, ms);
}

// The chip's time for one 256-byte block, in microseconds.
double block_us(const flash_chip_model& m)
{
    if (m.page_size) return 256.0 / m.page_size * m.program_us;
    return 256.0 * m.program_us;
}

struct side_figures {
    int blocks = 0;
    double block_ms = 0;
    double start_ms = 0, end_ms = 0; // programming, in simulated time
    double bound_ms = 0;
    double longest_stall_ms = 0; // between two advances
};

side_figures figures(const gauge_record& g, const flash_chip_model& chip, int tick_ms)
{
    side_figures f;
    f.blocks = g.range / 0x100;
    f.block_ms = block_us(chip) / 1000.0;
    f.bound_ms = f.blocks * std::max<double>(tick_ms, f.block_ms);
    if (g.advances.empty()) return f;
    // The first block goes out at the end of the side's first tick.
    f.start_ms = g.advances.front().first / 1000.0 - tick_ms;
    f.end_ms = g.advances.back().first / 1000.0;
    for (size_t i = 1; i < g.advances.size(); ++i)
        f.longest_stall_ms =
            std::max(f.longest_stall_ms, (g.advances[i].first - g.advances[i - 1].first) / 1000.0);
    return f;
}

// Percent of the gauge at simulated time t (us).
double percent_at(const gauge_record& g, uint64_t t)
{
    int value = 0;
    for (const auto& [time, v] : g.advances) {
        if (time > t) break;
        value = v;
    }
    return g.range ? 100.0 * value / g.range : 100.0;
}

struct chip_pair {
    const char* prg;
    const char* chr;
    bool compare;
    bool headline; // the pair the target is measured on
};

bool run(const chip_pair& pair, const std::string& scripts, const std::filesystem::path& dir)
{
    const flash_chip_model* prg_chip = flash_chip_model_find(pair.prg);
    const flash_chip_model* chr_chip = flash_chip_model_find(pair.chr);
    sim_cartridge_setup setup;
    setup.mapper = 4;
    setup.variant = "TKROM";
    setup.prg_flash = prg_chip;
    setup.chr_flash = chr_chip;
    sim_options options; // datasheet times
    std::string error;
    std::unique_ptr<sim_session> s = sim_session_build(setup, options, &error);
    if (!s) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::string image = (dir / "bench.nes").string();
    std::vector<uint8_t> file = ines_file(4, random_bytes(0x80000, 1), random_bytes(0x40000, 2), 0);
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    gauge_record cpu_gauge, ppu_gauge;
    cpu_gauge.clock = ppu_gauge.clock = &s->clock();
    program_config job;
    job.core_script = scripts + "/programcore.nut";
    job.script_file = scripts + "/tkrom.ag";
    job.image_file = image;
    job.driver = &usb_reader;
    std::string table = scripts + "/flashdevice.nut";
    std::string prg_name = pair.prg, chr_name = pair.chr;
    if (!flash_device_find(prg_name, &job.cpu.device, nullptr, table.c_str()) ||
        !flash_device_find(chr_name, &job.ppu.device, nullptr, table.c_str())) {
        std::fprintf(stderr, "device table lookup failed\n");
        return false;
    }
    job.cpu.mode = job.ppu.mode = flash_placement::full;
    job.cpu.progress = gauge_of(&cpu_gauge);
    job.ppu.progress = gauge_of(&ppu_gauge);
    job.compare = pair.compare;
    job.log = message_sink{nullptr, log_print, log_vprint};
    job.sleep = sim_sleep;

    const uint64_t begin_us = s->clock().now_us;
    auto wall_begin = std::chrono::steady_clock::now();
    job_result r = program_run(job);
    double wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_begin).count();
    const double total_ms = (s->clock().now_us - begin_us) / 1000.0;
    if (r.outcome != job_outcome::completed) {
        std::fprintf(stderr, "job %s\n", job_outcome_name(r.outcome));
        return false;
    }

    const int tick = pair.compare ? program_compare_tick_ms : program_tick_ms;
    for (gauge_record* g : {&cpu_gauge, &ppu_gauge})
        for (auto& a : g->advances) a.first -= begin_us;
    side_figures cpu = figures(cpu_gauge, *prg_chip, tick);
    side_figures ppu = figures(ppu_gauge, *chr_chip, tick);
    const double bound = std::max(cpu.bound_ms, ppu.bound_ms);
    const double programming = std::max(cpu.end_ms - cpu.start_ms, ppu.end_ms - ppu.start_ms);
    const double ratio = programming / bound;

    std::printf("\n%s + %s, compare %s, tick %d ms%s\n", pair.prg, pair.chr, pair.compare ? "on" : "off",
                tick, pair.headline ? " (target pair)" : "");
    std::printf(
        "  side       blocks  block ms  start s   programming s  bound s   ratio  longest stall ms\n");
    for (const auto& [name, f] :
         {std::pair<const char*, const side_figures&>{"program", cpu}, {"character", ppu}})
        std::printf("  %-9s %6d  %8.3f  %7.3f  %13.3f  %7.3f  %6.3f  %8.1f\n", name, f.blocks, f.block_ms,
                    f.start_ms / 1000, (f.end_ms - f.start_ms) / 1000, f.bound_ms / 1000,
                    (f.end_ms - f.start_ms) / f.bound_ms, f.longest_stall_ms);
    std::printf("  job: programming %.3f s against the bound %.3f s: %+.1f %% (%s the 10 %% target); "
                "with erase %.3f s; host time %.0f ms\n",
                programming / 1000, bound / 1000, (ratio - 1) * 100, ratio <= 1.10 ? "within" : "outside",
                total_ms / 1000, wall_ms);

    // Both gauges over the programming time, from the first block of either side.
    const double from = std::min(cpu.start_ms, ppu.start_ms), to = std::max(cpu.end_ms, ppu.end_ms);
    std::printf("  gauges   %-9s", "time s");
    for (int i = 0; i <= 10; ++i) std::printf("%7.2f", (from + (to - from) * i / 10) / 1000);
    for (const auto& [name, g] :
         {std::pair<const char*, const gauge_record&>{"program", cpu_gauge}, {"character", ppu_gauge}}) {
        std::printf("\n           %-9s", name);
        for (int i = 0; i <= 10; ++i)
            std::printf("%6.0f%%",
                        percent_at(g, static_cast<uint64_t>((from + (to - from) * i / 10) * 1000)));
    }
    std::printf("\n");
    // While both sides had work: how far apart their gauges were at most.
    double lag = 0;
    const double both_from = std::max(cpu.start_ms, ppu.start_ms), both_to = std::min(cpu.end_ms, ppu.end_ms);
    for (double t = both_from; t <= both_to; t += tick) {
        auto at = static_cast<uint64_t>(t * 1000);
        lag = std::max(lag, std::abs(percent_at(cpu_gauge, at) - percent_at(ppu_gauge, at)));
    }
    std::printf("  while both sides programmed (%.3f s): largest gap between the gauges %.1f points\n",
                std::max(0.0, both_to - both_from) / 1000, lag);
    return !pair.headline || ratio <= 1.10;
}

// Time to finish a job cancelled half-way, against a full run: the same
// cartridge, compare on; the resumed job keeps the sectors that already
// hold their bytes and erases only those that differ. Target: at most 60 %.
bool resume_run(const char* prg_chip, const char* chr_chip, const std::string& scripts,
                const std::filesystem::path& dir)
{
    sim_cartridge_setup setup;
    setup.mapper = 4;
    setup.variant = "TKROM";
    setup.prg_flash = flash_chip_model_find(prg_chip);
    setup.chr_flash = flash_chip_model_find(chr_chip);
    std::string error;
    std::string image = (dir / "resume.nes").string();
    std::vector<uint8_t> file = ines_file(4, random_bytes(0x80000, 3), random_bytes(0x40000, 4), 0);
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::string table = scripts + "/flashdevice.nut";
    auto job_of = [&](bool resume) {
        program_config job;
        job.core_script = scripts + "/programcore.nut";
        job.script_file = scripts + "/tkrom.ag";
        job.image_file = image;
        job.driver = &usb_reader;
        flash_device_find(prg_chip, &job.cpu.device, nullptr, table.c_str());
        flash_device_find(chr_chip, &job.ppu.device, nullptr, table.c_str());
        job.cpu.mode = job.ppu.mode = flash_placement::full;
        job.compare = true;
        job.resume = resume;
        job.summary = false;
        job.sleep = sim_sleep;
        return job;
    };
    std::unique_ptr<sim_session> s = sim_session_build(setup, sim_options{}, &error);
    if (!s) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    uint64_t begin = s->clock().now_us;
    program_config full_job = job_of(false);
    if (program_run(full_job).outcome != job_outcome::completed) return false;
    const double full_ms = (s->clock().now_us - begin) / 1000.0;

    s = sim_session_build(setup, sim_options{}, &error);
    program_config cut = job_of(false);
    const sim_clock* clock = &s->clock();
    begin = clock->now_us;
    std::shared_ptr<std::atomic<bool>> flag = cut.cancel;
    const uint64_t half_us = static_cast<uint64_t>(full_ms * 500);
    cut.sleep = [flag, clock, begin, half_us](int ms) {
        sim_sleep(ms);
        if (clock->now_us - begin >= half_us) flag->store(true);
    };
    if (program_run(cut).outcome != job_outcome::cancelled) return false;
    const int32_t cut_cpu = cut.cpu.done, cut_ppu = cut.ppu.done;
    begin = clock->now_us;
    program_config resumed = job_of(true);
    if (program_run(resumed).outcome != job_outcome::completed) return false;
    const double resumed_ms = (clock->now_us - begin) / 1000.0;
    const double ratio = resumed_ms / full_ms;
    std::printf(
        "\nresume, %s + %s, compare on: full run %.3f s; cancelled at %.3f s (0x%06x and 0x%06x bytes "
        "programmed); the resumed job %.3f s = %.0f %% of the full run (%s the 60 %% target)\n",
        prg_chip, chr_chip, full_ms / 1000, half_us / 1e6, static_cast<unsigned>(cut_cpu),
        static_cast<unsigned>(cut_ppu), resumed_ms / 1000, ratio * 100, ratio <= 0.60 ? "within" : "outside");
    return ratio <= 0.60;
}

} // namespace

int main()
{
    const std::string scripts = std::string(ROMULET_SOURCE_DIR) + "/scripts";
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("romulet-flash-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    std::printf("flash program job: 512 KiB program flash + 256 KiB character flash, MMC3 (tkrom.ag),\n"
                "simulated chips with datasheet times; times are simulated time\n");
    // Names as the device table spells them. The target pair erases both
    // chips in the same time, so both sides program from the same tick on.
    const chip_pair pairs[] = {
        {"Am29F040B", "Am29F040B", false, true},
        {"Am29F040B", "Am29F040B", true, false},
        {"MX29F040", "SST39SF020A", false, false},
        {"Am29F040B", "W49F002", false, false},
        {"MX29F040", "W29C020", false, false},
        // Verify on, one pair per chip family.
        {"SST39SF040", "SST39SF020A", true, false},
        {"MX29F040", "W29C020", true, false},
        {"AT49F040", "W49F002", true, false},
    };
    bool ok = true;
    for (const chip_pair& p : pairs) ok = run(p, scripts, dir) && ok;
    ok = resume_run("SST39SF040", "SST39SF020A", scripts, dir) && ok;
    ok = resume_run("Am29F040B", "Am29F040B", scripts, dir) && ok;
    std::printf(
        "\nEvery tick gives each ready side one block, so both gauges move from the first tick on;\n"
        "a side with fewer blocks (or a faster chip) reaches its end first. A side stands still only\n"
        "for the tick that resumes its script between two requests, or while its chip is busy.\n");

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}
