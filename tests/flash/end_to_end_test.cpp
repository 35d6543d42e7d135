// The flash program job against simulated flash cartridges, through the real
// USB driver: every shipped flash board script programs an image (with and
// without compare) and its dump gives back the same bytes; a stuck bit fails
// the compare; an image that is not a power of two wraps its offsets; a
// reader failure or a cancel leaves nothing open.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "image/nes_image.h"
#include "job/flash/flash_device.h"
#include "job/flash/program_job.h"
#include "job/flash/program_runner.h"
#include "job/job_runner.h"
#include "reader/sim/sim_reader.h"
#include "reader/usb_backend.h"

namespace {

struct board_case {
    const char* name;
    const char* script;
    int mapper;
    const char* variant;
    const char* prg_chip; // names as the device table spells them
    const char* chr_chip; // empty: character RAM
    size_t prg;
    size_t chr;
    int mirroring;
};

void PrintTo(const board_case& c, std::ostream* os)
{
    *os << c.name;
}

// At least one cartridge per shipped flash board script; images smaller
// than the board's flash are written as repeated copies ("full").
const board_case boards[] = {
    {"nrom_256", "nrom.af", 0, "", "SST39SF010A", "Am29F040B", 0x8000, 0x2000, 1},
    {"nrom_128_page_write", "nrom.af", 0, "", "W29C020", "MX29F040", 0x4000, 0x2000, 0},
    {"unrom", "unrom.af", 2, "UNROM", "Am29F040B", "", 0x20000, 0, 1},
    {"uxrom_512k", "uxrom.af", 2, "", "MX29F040", "", 0x80000, 0, 0},
    {"uxrom_256k_image", "uxrom.af", 2, "", "Am29F040B", "", 0x40000, 0, 1},
    {"surom_chr_ram", "surom.ag", 1, "SUROM", "Am29F040B", "", 0x80000, 0, 0},
    {"skrom", "skrom.ag", 1, "SKROM", "MX29F040", "Am29F040B", 0x40000, 0x20000, 0},
    {"tkrom", "tkrom.ag", 4, "TKROM", "Am29F040B", "SST39SF020A", 0x80000, 0x40000, 0},
    {"tkrom_small_page_write", "tkrom.ag", 4, "TKROM", "MX29F040", "W29C020", 0x20000, 0x10000, 0},
};

const flash_chip_model* chip_of(const std::string& name)
{
    return name.empty() ? nullptr : flash_chip_model_find(name);
}

void sim_sleep(int ms)
{
    const usb_backend* b = usb_backend_current();
    b->sleep_ms(b->context, ms);
}

class flash_cartridge : public flash_test {
protected:
    // A blank flash cartridge of the case's board and chips.
    std::unique_ptr<sim_session> blank(const board_case& c, double time_scale = 0,
                                       const std::vector<uint8_t>& old_prg = {})
    {
        sim_cartridge_setup setup;
        setup.prg = old_prg;
        setup.mapper = c.mapper;
        setup.variant = c.variant;
        setup.mirroring = c.mirroring;
        setup.prg_flash = chip_of(c.prg_chip);
        setup.chr_flash = chip_of(c.chr_chip);
        sim_options options;
        options.time_scale = time_scale;
        std::string error;
        std::unique_ptr<sim_session> s = sim_session_build(setup, options, &error);
        EXPECT_TRUE(s) << error;
        return s;
    }

    flash_device device(const std::string& name)
    {
        flash_device d;
        std::string table = scripts_dir() + "/flashdevice.nut";
        EXPECT_TRUE(flash_device_find(name.empty() ? "dummy" : name, &d, nullptr, table.c_str())) << name;
        return d;
    }

    program_config sim_job(const board_case& c, const std::vector<uint8_t>& prg,
                           const std::vector<uint8_t>& chr, bool compare)
    {
        program_config job;
        job.core_script = scripts_dir() + "/programcore.nut";
        job.script_file = scripts_dir() + "/" + c.script;
        job.image_file = write_bytes("image.nes", ines_file(c.mapper, prg, chr, c.mirroring));
        job.driver = &usb_reader;
        job.cpu.device = device(c.prg_chip);
        job.ppu.device = device(c.chr_chip);
        job.cpu.mode = flash_placement::full;
        job.ppu.mode = flash_placement::full;
        job.compare = compare;
        job.log = m_log.sink();
        job.sleep = sim_sleep;
        return job;
    }

    // Dumps the cartridge with the same board script and dumpcore.nut.
    std::vector<uint8_t> dump(const board_case& c)
    {
        dump_config job;
        job.core_script = scripts_dir() + "/dumpcore.nut";
        job.script_file = scripts_dir() + "/" + c.script;
        job.image_file = path("dump.nes");
        job.driver = &usb_reader;
        job.cpu.increase = increase_choice::automatic; // Auto: the board's largest size, mirrors cut
        job.ppu.increase = increase_choice::x1;
        job.log = m_log.sink();
        job_result r = job_run(job);
        EXPECT_EQ(r.outcome, job_outcome::completed) << m_log.text;
        std::ifstream in(job.image_file, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

class every_flash_board : public flash_cartridge, public ::testing::WithParamInterface<board_case> {};

TEST_P(every_flash_board, programs_and_dumps_back_the_same_bytes)
{
    const board_case& c = GetParam();
    const std::vector<uint8_t> prg = random_bytes(c.prg, 1);
    const std::vector<uint8_t> chr = random_bytes(c.chr, 2);
    for (bool compare : {false, true}) {
        SCOPED_TRACE(compare ? "compare on" : "compare off");
        std::unique_ptr<sim_session> s = blank(c);
        ASSERT_TRUE(s);
        m_log.text.clear();
        program_config job = sim_job(c, prg, chr, compare);
        job_result r = program_run(job);
        ASSERT_EQ(r.outcome, job_outcome::completed) << m_log.text;
        EXPECT_EQ(m_log.text.find("warning"), std::string::npos) << m_log.text;
        EXPECT_EQ(job.handle, nullptr);
        EXPECT_EQ(s->bus().open_handles(), 0);

        std::vector<uint8_t> image = dump(c);
        ASSERT_EQ(image.size(), 16 + prg.size() + chr.size()) << m_log.text;
        EXPECT_TRUE(std::equal(prg.begin(), prg.end(), image.begin() + 16)) << "program flash differs";
        EXPECT_TRUE(std::equal(chr.begin(), chr.end(), image.begin() + 16 + static_cast<long>(prg.size())))
            << "character flash differs";
    }
}

INSTANTIATE_TEST_SUITE_P(sim, every_flash_board, ::testing::ValuesIn(boards),
                         [](const auto& info) { return std::string(info.param.name); });

const board_case nrom_sst = {"nrom", "nrom.af", 0, "", "SST39SF010A", "Am29F040B", 0x8000, 0x2000, 1};
const board_case uxrom_amd = {"uxrom", "uxrom.af", 2, "", "Am29F040B", "", 0x20000, 0, 1};

struct compare_failure_case {
    const char* name;
    board_case board;
    uint32_t stuck_offset; // a program flash bit that never programs (or none)
    const char* message;
};

// A chip with a stuck bit: the compare finds it, the log keeps its message
// and says the chips are partly programmed, and the job reports a failed
// program pass, so the fronts sound the failure.
TEST_F(flash_cartridge, a_compare_failure_is_reported_as_failed_writing)
{
    const uint32_t stuck_offset = 0x1234;
    std::vector<uint8_t> prg = random_bytes(nrom_sst.prg, 3);
    prg[stuck_offset] |= 0x01;
    std::unique_ptr<sim_session> s = blank(nrom_sst);
    ASSERT_TRUE(s);
    s->board().prg().chip()->stick_bits(stuck_offset, 0x01, 0x00);
    program_config job = sim_job(nrom_sst, prg, random_bytes(nrom_sst.chr, 4), true);
    job_result r = program_run(job);
    EXPECT_EQ(r.outcome, job_outcome::writing_failed);
    EXPECT_EQ(job_outcome_sound(r.outcome), job_sound::failure);
    EXPECT_NE(m_log.text.find("Program Flash memory compare failed, offset 0x004000\n"), std::string::npos)
        << m_log.text;
    EXPECT_NE(m_log.text.find("not finished: program flash SST39SF010A 0x004000 of 0x008000 bytes"),
              std::string::npos)
        << m_log.text;
    EXPECT_NE(m_log.text.find("the chips are partly programmed"), std::string::npos) << m_log.text;
    EXPECT_EQ(s->bus().open_handles(), 0);
}

// 48 KiB is not a power of two: ten whole copies fill the top 480 KiB of
// the chip, the image offset running 0 to 0xBFFF and wrapping to 0 each
// time, and the compare of every request holds.
TEST_F(flash_cartridge, a_48k_program_image_wraps_its_offsets)
{
    const std::vector<uint8_t> prg = random_bytes(0xC000, 5);
    std::unique_ptr<sim_session> s = blank(uxrom_amd);
    ASSERT_TRUE(s);
    program_config job = sim_job(uxrom_amd, prg, {}, true);
    job_result r = program_run(job);
    ASSERT_EQ(r.outcome, job_outcome::completed) << m_log.text;
    EXPECT_EQ(job.cpu.planned, 10 * 0xC000);
    EXPECT_EQ(job.cpu.done, 10 * 0xC000);
    EXPECT_EQ(job.cpu.image_offset, 0);
    const std::vector<uint8_t>& chip = s->board().prg().chip()->array();
    ASSERT_EQ(chip.size(), 0x80000u);
    EXPECT_TRUE(std::all_of(chip.begin(), chip.begin() + 0x8000, [](uint8_t b) { return b == 0xFF; }));
    for (size_t copy = 0; copy < 10; ++copy)
        EXPECT_TRUE(
            std::equal(prg.begin(), prg.end(), chip.begin() + static_cast<long>(0x8000 + copy * 0xC000)))
            << "copy " << copy;
}

struct placement_case {
    const char* name;
    flash_placement mode;
    size_t first_copy; // chip offset of the first copy
    int copies;
    bool erased;
};

// A 128 KiB image in the 512 KiB the board reaches.
TEST_F(flash_cartridge, placement_modes)
{
    const placement_case cases[] = {
        {"full", flash_placement::full, 0x00000, 4, true},
        {"top", flash_placement::top, 0x60000, 1, true},
        {"bottom", flash_placement::bottom, 0x00000, 1, true},
        {"empty", flash_placement::empty, 0, 0, false},
    };
    const std::vector<uint8_t> prg = random_bytes(0x20000, 6);
    const std::vector<uint8_t> old = random_bytes(0x80000, 7);
    for (const placement_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<sim_session> s = blank(uxrom_amd, 0, old);
        ASSERT_TRUE(s);
        program_config job = sim_job(uxrom_amd, prg, {}, true);
        job.cpu.mode = c.mode;
        ASSERT_EQ(program_run(job).outcome, job_outcome::completed) << m_log.text;
        std::vector<uint8_t> want = c.erased ? std::vector<uint8_t>(0x80000, 0xFF) : old;
        for (int i = 0; i < c.copies; ++i)
            std::copy(prg.begin(), prg.end(),
                      want.begin() + static_cast<long>(c.first_copy + i * prg.size()));
        EXPECT_TRUE(s->board().prg().chip()->array() == want);
    }
}

struct refusal_case {
    const char* name;
    board_case board;
    int image_mapper;
    size_t prg, chr;
    const char* log;
};

// Faults the core script finds in its checking pass: nothing is erased.
TEST_F(flash_cartridge, the_core_script_refuses_images_the_board_cannot_take)
{
    const refusal_case cases[] = {
        {"another mapper", nrom_sst, 2, 0x8000, 0x2000, "the image is for mapper 2, "},
        {"larger than the board reaches", nrom_sst, 0, 0x10000, 0x2000,
         "Program Flash: the image's 0x010000 bytes do not fit the 0x008000 bytes the board reaches"},
        {"character ROM for character RAM", uxrom_amd, 2, 0x20000, 0x2000,
         "has character RAM: the image's 0x002000 bytes of character ROM have no flash"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<sim_session> s = blank(c.board);
        ASSERT_TRUE(s);
        m_log.text.clear();
        board_case as_image = c.board;
        as_image.mapper = c.image_mapper;
        program_config job = sim_job(as_image, random_bytes(c.prg, 8), random_bytes(c.chr, 9), true);
        job.script_file = scripts_dir() + "/" + c.board.script;
        EXPECT_EQ(program_run(job).outcome, job_outcome::stopped_before_writing);
        EXPECT_NE(m_log.text.find(c.log), std::string::npos) << m_log.text;
        EXPECT_FALSE(s->board().prg().chip()->modified());
    }
}

// A job cancelled half-way, then resumed on the same cartridge: the chips
// end up holding the image byte-exact, and the resumed job does less than a
// full one: it erases only the sectors that differ (or, for a chip without
// sector erase, the whole chip) and skips the requests already on the chip.
TEST_F(flash_cartridge, a_cancelled_job_resumed_gives_the_image)
{
    const board_case cases[] = {
        {"tkrom_sst", "tkrom.ag", 4, "TKROM", "SST39SF040", "SST39SF020A", 0x40000, 0x20000, 0},
        {"uxrom_amd", "uxrom.af", 2, "", "Am29F040B", "", 0x40000, 0, 1},
        {"unrom512_sst_cycles", "unrom512.af", 30, "", "SST39SF040", "", 0x10000, 0, 1},
        {"nrom_chip_erase_only", "nrom.af", 0, "", "W49F002", "Am29F040B", 0x8000, 0x2000, 1},
    };
    for (const board_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> prg = random_bytes(c.prg, 20), chr = random_bytes(c.chr, 21);
        std::unique_ptr<sim_session> s = blank(c, 1.0);
        ASSERT_TRUE(s);
        // A full run, for the time it takes.
        const uint64_t begin = s->clock().now_us;
        {
            program_config job = sim_job(c, prg, chr, true);
            ASSERT_EQ(program_run(job).outcome, job_outcome::completed) << m_log.text;
        }
        const uint64_t full = s->clock().now_us - begin;
        s = blank(c, 1.0);
        // Cancelled half-way through the same run.
        {
            program_config job = sim_job(c, prg, chr, true);
            std::shared_ptr<std::atomic<bool>> flag = job.cancel;
            const sim_clock* clock = &s->clock();
            const uint64_t start = clock->now_us, half = full / 2;
            job.sleep = [flag, clock, start, half](int ms) {
                sim_sleep(ms);
                if (clock->now_us - start >= half) flag->store(true);
            };
            ASSERT_EQ(program_run(job).outcome, job_outcome::cancelled) << m_log.text;
        }
        m_log.text.clear();
        const uint64_t resumed_from = s->clock().now_us;
        program_config job = sim_job(c, prg, chr, true);
        job.resume = true;
        job_result r = program_run(job);
        ASSERT_EQ(r.outcome, job_outcome::completed) << m_log.text;
        const uint64_t resumed = s->clock().now_us - resumed_from;
        EXPECT_LT(resumed, full) << "full " << full << " us, resumed " << resumed << " us";
        std::vector<uint8_t> image = dump(c);
        ASSERT_EQ(image.size(), 16 + prg.size() + chr.size()) << m_log.text;
        EXPECT_TRUE(std::equal(prg.begin(), prg.end(), image.begin() + 16)) << "program flash differs";
        EXPECT_TRUE(std::equal(chr.begin(), chr.end(), image.begin() + 16 + static_cast<long>(prg.size())))
            << "character flash differs";
    }
}

// The reader going away in the middle of programming, and the user
// stopping the job: either way the reader is closed and nothing is left.
TEST_F(flash_cartridge, a_lost_reader_or_a_cancel_mid_programming)
{
    const std::vector<uint8_t> prg = random_bytes(0x20000, 10);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "reader lost");
        std::unique_ptr<sim_session> s = blank(uxrom_amd);
        ASSERT_TRUE(s);
        m_log.text.clear();
        program_config job = sim_job(uxrom_amd, prg, {}, false);
        int sleeps = 0;
        std::shared_ptr<std::atomic<bool>> flag = job.cancel;
        job.sleep = [&sleeps, flag, cancel](int ms) {
            sim_sleep(ms);
            if (cancel && ++sleeps == 100) flag->store(true);
        };
        if (!cancel) s->bus().fail_vendor_transfer(300, sim_fault::lose_device);
        job_result r = program_run(job);
        EXPECT_EQ(r.outcome, cancel ? job_outcome::cancelled : job_outcome::reader_failed) << m_log.text;
        EXPECT_EQ(s->bus().open_handles(), 0);
        EXPECT_EQ(job.handle, nullptr);
        EXPECT_FALSE(reader_stop_requested());
        if (cancel)
            EXPECT_EQ(m_log.text.rfind("cancelled\nnot finished: program flash Am29F040B 0x", 0), 0u)
                << m_log.text;
        else
            EXPECT_FALSE(r.failure.empty());
        EXPECT_NE(m_log.text.find("the chips are partly programmed"), std::string::npos) << m_log.text;
    }
}

// The dummy reader (the program started with an argument) runs a shipped
// board script to its end, and keeps what it programmed, so the compare
// passes. It reports no nametable wiring, so the mirroring check always
// warns, with '?' for the cartridge.
TEST_F(flash_cartridge, the_dummy_reader_runs_a_shipped_script)
{
    board_case c = nrom_sst;
    program_config job = sim_job(c, random_bytes(0x8000, 11), random_bytes(0x2000, 12), true);
    job.driver = &dummy_reader;
    job.cpu.device = device("dummy");
    job.ppu.device = device("dummy");
    job.sleep = nullptr;
    job_result r = program_run(job);
    EXPECT_EQ(r.outcome, job_outcome::completed) << m_log.text;
    EXPECT_EQ(m_log.text.rfind(
                  "warning: vram connection is unmmacted\ncartridge:? romimage:V\n"
                  "programmed: program flash dummy 0x008000 bytes, character flash dummy 0x002000 bytes, ",
                  0),
              0u)
        << m_log.text;
    EXPECT_NE(m_log.text.find(", verified\n"), std::string::npos) << m_log.text;
}

// With the chips' datasheet times on the simulated clock the chips are
// busy while they erase and program, and the job waits for each: the
// cartridge still reads back what was written.
TEST_F(flash_cartridge, datasheet_times)
{
    const board_case cases[] = {
        {"tkrom", "tkrom.ag", 4, "TKROM", "MX29F040", "SST39SF020A", 0x40000, 0x20000, 0},
        {"nrom_page_write", "nrom.af", 0, "", "W29C020", "Am29F040B", 0x8000, 0x2000, 1},
    };
    for (const board_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> prg = random_bytes(c.prg, 13), chr = random_bytes(c.chr, 14);
        std::unique_ptr<sim_session> s = blank(c, 1.0);
        ASSERT_TRUE(s);
        m_log.text.clear();
        const uint64_t begin = s->clock().now_us;
        program_config job = sim_job(c, prg, chr, true);
        ASSERT_EQ(program_run(job).outcome, job_outcome::completed) << m_log.text;
        // Each case has a chip whose erase takes 8 s; the job waited for it.
        EXPECT_GE(s->clock().now_us - begin, 8000000u);
        std::vector<uint8_t> image = dump(c);
        ASSERT_EQ(image.size(), 16 + prg.size() + chr.size());
        EXPECT_TRUE(std::equal(prg.begin(), prg.end(), image.begin() + 16));
        EXPECT_TRUE(std::equal(chr.begin(), chr.end(), image.begin() + 16 + static_cast<long>(prg.size())));
    }
}

// The ".ag" scripts also carry the board's battery RAM: a work-RAM write
// and read of a flash cartridge through each of them.
TEST_F(flash_cartridge, ag_scripts_read_and_write_work_ram)
{
    for (const board_case& c : boards) {
        if (std::string(c.script).find(".ag") == std::string::npos) continue;
        SCOPED_TRACE(c.name);
        sim_cartridge_setup setup;
        setup.mapper = c.mapper;
        setup.variant = c.variant;
        setup.battery = true;
        setup.prg_flash = chip_of(c.prg_chip);
        setup.chr_flash = chip_of(c.chr_chip);
        setup.wram = random_bytes(0x2000, 15);
        sim_options options;
        options.time_scale = 0;
        std::string error;
        std::unique_ptr<sim_session> s = sim_session_build(setup, options, &error);
        ASSERT_TRUE(s) << error;
        const std::vector<uint8_t> save = random_bytes(0x2000, 16);
        for (job_kind kind : {job_kind::workram_write, job_kind::workram_read}) {
            m_log.text.clear();
            std::string ram =
                kind == job_kind::workram_write ? write_bytes("ram.sav", save) : path("read.sav");
            dump_config job;
            job.kind = kind;
            job.core_script = scripts_dir() + "/dumpcore.nut";
            job.script_file = scripts_dir() + "/" + c.script;
            job.image_file = ram;
            job.driver = &usb_reader;
            job.log = m_log.sink();
            ASSERT_EQ(job_run(job).outcome, job_outcome::completed) << m_log.text;
            if (!job.backup_file.empty()) std::filesystem::remove(job.backup_file);
        }
        EXPECT_EQ(s->board().wram().bytes(), save);
        std::ifstream in(path("read.sav"), std::ios::binary);
        EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  save);
        std::filesystem::remove(path("read.sav"));
    }
}

} // namespace
