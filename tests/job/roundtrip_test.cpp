// Every shipped board script against simulated cartridges: a dump gives back
// the bytes the cartridge was built from, and work RAM goes in and out
// unchanged with the previous contents kept.
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/nes_image.h"
#include "job/job_runner.h"
#include "job_fixture.h"
#include "reader/sim/sim_reader.h"
#include "tests/cli/board_cases.h"
#include "tests/support/test_data.h"

namespace {

struct board_case {
    const char* script;
    int mapper;
    const char* variant;
    size_t prg;
    size_t chr; // 0: character RAM
    int mirroring;
    bool reader_wiring; // the script asks the reader for the mirroring
    int ppu_increase;
};

// One cartridge at least per shipped board script; the program side uses
// Auto, as the dump page does by default.
const board_case boards[] = {
    {"nrom.ad", 0, "", 0x8000, 0x2000, 1, true, 1},
    {"nrom.ad", 0, "", 0x4000, 0x2000, 0, true, 1},
    {"nrom.ad", 0, "", 0x8000, 0, 1, true, 1},
    {"cnrom.ad", 3, "", 0x8000, 0x8000, 1, true, 1},
    {"cnrom.ad", 3, "", 0x4000, 0x4000, 0, true, 1},
    {"unrom.ad", 2, "UNROM", 0x20000, 0, 1, true, 1},
    // Bigger chips than the board usually has: Auto and x2 find them.
    {"unrom.ad", 2, "", 0x40000, 0, 1, true, 1},
    {"cnrom.ad", 3, "", 0x8000, 0x10000, 1, true, 2},
    {"uorom.ad", 2, "UOROM", 0x40000, 0, 0, true, 1},
    {"axrom.ad", 7, "", 0x40000, 0, 0, false, 1},
    {"axrom.ad", 7, "", 0x20000, 0, 0, false, 1},
    {"bnrom.ad", 34, "", 0x20000, 0, 1, true, 1},
    {"gxrom.ad", 66, "", 0x20000, 0x8000, 0, true, 1},
    {"gxrom.ad", 66, "", 0x10000, 0x4000, 1, true, 1},
    {"colordreams.ad", 11, "", 0x20000, 0x20000, 1, true, 1},
    {"sxrom.ad", 1, "SKROM", 0x40000, 0x20000, 0, false, 1},
    {"sxrom.ad", 1, "SLROM", 0x20000, 0x10000, 0, false, 1},
    {"sxrom.ad", 1, "SGROM", 0x40000, 0, 0, false, 1},
    {"snrom.ae", 1, "SNROM", 0x40000, 0, 0, false, 1},
    {"snrom.ae", 1, "SKROM", 0x20000, 0x20000, 0, false, 1},
    {"surom.ae", 1, "SUROM", 0x80000, 0, 0, false, 1},
    {"txrom.ad", 4, "TLROM", 0x80000, 0x40000, 0, false, 2},
    {"txrom.ad", 4, "TSROM", 0x20000, 0x20000, 0, false, 1},
    {"txrom.ad", 4, "TGROM", 0x40000, 0, 0, false, 1},
    {"txrom.ae", 4, "TKROM", 0x40000, 0x20000, 0, false, 1},
    {"txrom.ae", 4, "TNROM", 0x80000, 0, 0, false, 1},
    {"mmc2.ad", 9, "", 0x20000, 0x20000, 0, false, 1},
    {"mmc4.ae", 10, "", 0x40000, 0x20000, 0, false, 1},
    {"mmc4.ae", 10, "", 0x20000, 0x10000, 0, false, 1},
};

class job_roundtrip : public job_test {
protected:
    std::unique_ptr<sim_session> session(const sim_cartridge_setup& setup)
    {
        sim_options options;
        options.time_scale = 0;
        std::string error;
        std::unique_ptr<sim_session> s = sim_session_build(setup, options, &error);
        EXPECT_TRUE(s) << error;
        return s;
    }

    dump_config sim_job(job_kind kind, const std::string& script)
    {
        dump_config job;
        job.kind = kind;
        job.core_script = scripts_dir() + "/dumpcore.nut";
        job.script_file = scripts_dir() + "/" + script;
        job.image_file = path(kind == job_kind::dump ? "dump.nes" : "ram.sav");
        job.driver = &usb_reader; // the memories' ops stay null: the driver's groups
        job.log = m_log.sink();
        return job;
    }

    // Dumps the cartridge and compares the image with what it was built from.
    void dump_and_compare(const std::string& script, const sim_cartridge_setup& setup, int cpu_increase,
                          int ppu_increase, bool reader_wiring, const std::string& what)
    {
        dump_and_compare(script, setup, setup.prg, setup.chr, cpu_increase, ppu_increase, reader_wiring,
                         what);
    }

    void dump_and_compare(const std::string& script, const sim_cartridge_setup& setup,
                          const std::vector<uint8_t>& prg, const std::vector<uint8_t>& chr, int cpu_increase,
                          int ppu_increase, bool reader_wiring, const std::string& what)
    {
        std::unique_ptr<sim_session> s = session(setup);
        ASSERT_TRUE(s);
        m_log.text.clear();
        dump_config job = sim_job(job_kind::dump, script);
        job.cpu.increase = static_cast<increase_choice>(cpu_increase);
        job.ppu.increase = static_cast<increase_choice>(ppu_increase);
        job_result result = job_run(job);
        ASSERT_EQ(result.outcome, job_outcome::completed) << what << "\n" << m_log.text;

        std::vector<uint8_t> image = read_bytes(job.image_file);
        ASSERT_EQ(image.size(), 16 + prg.size() + chr.size()) << what << "\n" << m_log.text;
        EXPECT_EQ(image[4] * 0x4000u, prg.size()) << what;
        EXPECT_EQ(image[5] * 0x2000u, chr.size()) << what;
        EXPECT_EQ((image[6] >> 4) | (image[7] & 0xF0), setup.mapper) << what;
        if (reader_wiring) {
            EXPECT_EQ(image[6] & 1, setup.mirroring) << what;
        }
        EXPECT_TRUE(std::equal(prg.begin(), prg.end(), image.begin() + 16)) << what << ": program ROM";
        EXPECT_TRUE(std::equal(chr.begin(), chr.end(), image.begin() + 16 + prg.size()))
            << what << ": character ROM";
        uint32_t crc = crc32(prg.data(), prg.size());
        if (!chr.empty()) crc = crc32_update(crc, chr.data(), chr.size());
        EXPECT_EQ(result.crc, crc) << what;
    }
};

TEST_F(job_roundtrip, every_board_script_dumps_what_the_cartridge_holds)
{
    uint32_t seed = 1;
    for (const board_case& b : boards) {
        sim_cartridge_setup setup;
        setup.mapper = b.mapper;
        setup.variant = b.variant;
        setup.mirroring = b.mirroring;
        setup.prg = random_bytes(b.prg, seed++);
        if (b.chr) setup.chr = random_bytes(b.chr, seed++);
        std::string what = std::string(b.script) + " " + b.variant + " prg " + std::to_string(b.prg) +
                           " chr " + std::to_string(b.chr);
        dump_and_compare(b.script, setup, 11, b.ppu_increase, b.reader_wiring, what);
    }
}

// A latch value that no byte of the searched range holds cannot be written
// through the board's bus conflicts: the job stops there, names the value
// and the range, and writes no image.
TEST_F(job_roundtrip, latch_value_no_byte_holds_stops_the_dump)
{
    struct case_row {
        const char* script;
        int mapper;
        size_t prg, chr;
        const char* message;
    } cases[] = {
        // The fixed bank lacks bit 0 everywhere: bank 1 cannot be selected.
        {"unrom.ad", 2, 0x20000, 0, "no byte in $C000-$FFFF holds every bit of latch value 0x01"},
        // The program ROM lacks bit 1: character bank 2 cannot be selected.
        {"cnrom.ad", 3, 0x8000, 0x8000, "no byte in $8000-$FFFF holds every bit of latch value 0x02"},
    };
    for (const case_row& c : cases) {
        sim_cartridge_setup setup;
        setup.mapper = c.mapper;
        setup.prg = random_bytes(c.prg, 7);
        if (c.mapper == 2)
            std::fill(setup.prg.end() - 0x4000, setup.prg.end(), 0xFE);
        else
            std::fill(setup.prg.begin(), setup.prg.end(), 0xFD);
        if (c.chr) setup.chr = random_bytes(c.chr, 8);
        std::unique_ptr<sim_session> s = session(setup);
        ASSERT_TRUE(s);
        m_log.text.clear();
        std::filesystem::remove(path("dump.nes"));
        dump_config job = sim_job(job_kind::dump, c.script);
        job.cpu.increase = increase_choice::x1;
        job.ppu.increase = increase_choice::x1;
        EXPECT_EQ(job_run(job).outcome, job_outcome::writing_failed) << c.script << "\n" << m_log.text;
        EXPECT_NE(m_log.text.find(c.message), std::string::npos) << m_log.text;
        EXPECT_FALSE(std::filesystem::exists(job.image_file)) << c.script;
    }
}

TEST_F(job_roundtrip, every_shipped_script_has_a_cartridge)
{
    for (const auto& entry : std::filesystem::directory_iterator(scripts_dir())) {
        std::string ext = entry.path().extension().string();
        if (ext != ".ad" && ext != ".ae") continue;
        std::string name = entry.path().filename().string();
        bool covered = false;
        for (const board_case& b : boards) covered = covered || name == b.script;
        // The mapper boards' round trips run through the command line.
        for (const mapper_board_case& b : mapper_board_cases) covered = covered || name == b.script;
        EXPECT_TRUE(covered) << name << " has no round trip";
    }
}

TEST_F(job_roundtrip, work_ram_goes_in_and_out_with_the_previous_save_kept)
{
    struct battery_case {
        const char* script;
        int mapper;
        const char* variant;
        size_t chr;
    } cases[] = {
        {"snrom.ae", 1, "SNROM", 0}, {"surom.ae", 1, "SUROM", 0},  {"txrom.ae", 4, "TKROM", 0x20000},
        {"txrom.ae", 4, "TNROM", 0}, {"mmc4.ae", 10, "", 0x20000},
    };
    uint32_t seed = 100;
    for (const battery_case& c : cases) {
        std::string what = std::string(c.script) + " " + c.variant;
        sim_cartridge_setup setup;
        setup.mapper = c.mapper;
        setup.variant = c.variant;
        setup.battery = true;
        setup.prg =
            random_bytes(c.mapper == 1 && std::string(c.variant) == "SUROM" ? 0x80000 : 0x40000, seed++);
        if (c.chr) setup.chr = random_bytes(c.chr, seed++);
        const std::vector<uint8_t> previous = random_bytes(0x2000, seed++);
        const std::vector<uint8_t> save = random_bytes(0x2000, seed++);
        setup.wram = previous;
        std::unique_ptr<sim_session> s = session(setup);
        ASSERT_TRUE(s) << what;

        m_log.text.clear();
        std::filesystem::remove(path("ram.sav"));
        write_bytes("ram.sav", save);
        dump_config write = sim_job(job_kind::workram_write, c.script);
        ASSERT_EQ(job_run(write).outcome, job_outcome::completed) << what << "\n" << m_log.text;
        EXPECT_EQ(s->board().wram().bytes(), save) << what;
        ASSERT_FALSE(write.backup_file.empty()) << what;
        EXPECT_EQ(read_bytes(write.backup_file), previous) << what;
        std::filesystem::remove(write.backup_file);

        std::filesystem::remove(path("ram.sav"));
        dump_config read = sim_job(job_kind::workram_read, c.script);
        ASSERT_EQ(job_run(read).outcome, job_outcome::completed) << what << "\n" << m_log.text;
        EXPECT_EQ(read_bytes(path("ram.sav")), save) << what;
    }
}

TEST_F(job_roundtrip, increase_choice_and_forced_mapper_reach_the_image)
{
    sim_cartridge_setup setup;
    setup.mapper = 4;
    setup.variant = "TLROM";
    setup.prg = random_bytes(0x80000, 91);
    setup.chr = random_bytes(0x40000, 92);
    std::unique_ptr<sim_session> s = session(setup);
    ASSERT_TRUE(s);
    struct choice {
        int cpu_increase, ppu_increase, mapper;
        size_t prg, chr; // bytes the image gets
        int header_mapper;
        const char* note; // expected in the log, or null
    } choices[] = {
        {1, 1, -1, 0x40000, 0x20000, 4, nullptr}, // the board's usual sizes
        {2, 2, -1, 0x80000, 0x40000, 4, nullptr},
        {4, 4, -1, 0x80000, 0x40000, 4, nullptr}, // never past what MMC3 addresses
        {11, 1, -1, 0x80000, 0x20000, 4, nullptr},
        {11, 2, 118, 0x80000, 0x40000, 118, nullptr},
        {11, 2, 300, 0x80000, 0x40000, 4, "forced mapper 300 is not 0 to 255"},
    };
    for (const choice& c : choices) {
        m_log.text.clear();
        dump_config job = sim_job(job_kind::dump, "txrom.ad");
        job.cpu.increase = static_cast<increase_choice>(c.cpu_increase);
        job.ppu.increase = static_cast<increase_choice>(c.ppu_increase);
        job.mapper = c.mapper;
        ASSERT_EQ(job_run(job).outcome, job_outcome::completed) << m_log.text;
        std::vector<uint8_t> image = read_bytes(job.image_file);
        ASSERT_EQ(image.size(), 16 + c.prg + c.chr) << c.cpu_increase << " " << c.ppu_increase;
        EXPECT_TRUE(std::equal(image.begin() + 16, image.begin() + 16 + c.prg, setup.prg.begin()));
        EXPECT_TRUE(std::equal(image.begin() + 16 + c.prg, image.end(), setup.chr.begin()));
        EXPECT_EQ((image[6] >> 4) | (image[7] & 0xF0), c.header_mapper);
        if (c.note) {
            EXPECT_NE(m_log.text.find(c.note), std::string::npos) << m_log.text;
        }
    }
}

TEST_F(job_roundtrip, work_ram_increase_choice)
{
    sim_cartridge_setup setup;
    setup.mapper = 1;
    setup.variant = "SNROM";
    setup.battery = true;
    setup.prg = random_bytes(0x40000, 51);
    setup.wram = random_bytes(0x2000, 52);
    std::unique_ptr<sim_session> s = session(setup);
    ASSERT_TRUE(s);
    // The simulated SNROM has 8 KiB; x2 reads its RAM bank bits as SOROM.
    struct choice {
        int increase;
        size_t size;
    } choices[] = {{1, 0x2000}, {2, 0x4000}, {4, 0x8000}, {11, 0x2000}};
    for (const choice& c : choices) {
        std::filesystem::remove(path("ram.sav"));
        dump_config job = sim_job(job_kind::workram_read, "snrom.ae");
        job.cpu.increase = static_cast<increase_choice>(c.increase);
        ASSERT_EQ(job_run(job).outcome, job_outcome::completed) << m_log.text;
        std::vector<uint8_t> ram = read_bytes(job.image_file);
        ASSERT_EQ(ram.size(), c.size) << "increase " << c.increase;
        EXPECT_TRUE(std::equal(setup.wram.begin(), setup.wram.end(), ram.begin()))
            << "increase " << c.increase;
    }
}

// The boards whose work RAM is larger than 8 KiB: the x2 and x4 choices read
// all of it through the RAM bank bits, and a write reaches every bank.
TEST_F(job_roundtrip, banked_work_ram_goes_in_and_out)
{
    struct banked_case {
        const char* variant;
        int increase;
        size_t size;
        size_t prg;
    } cases[] = {
        {"SOROM", 2, 0x4000, 0x40000},
        {"SXROM", 4, 0x8000, 0x80000},
    };
    uint32_t seed = 200;
    for (const banked_case& c : cases) {
        sim_cartridge_setup setup;
        setup.mapper = 1;
        setup.variant = c.variant;
        setup.battery = true;
        setup.prg = random_bytes(c.prg, seed++);
        const std::vector<uint8_t> previous = random_bytes(c.size, seed++);
        const std::vector<uint8_t> save = random_bytes(c.size, seed++);
        setup.wram = previous;
        std::unique_ptr<sim_session> s = session(setup);
        ASSERT_TRUE(s) << c.variant;

        m_log.text.clear();
        std::filesystem::remove(path("ram.sav"));
        dump_config read = sim_job(job_kind::workram_read, "snrom.ae");
        read.cpu.increase = static_cast<increase_choice>(c.increase);
        ASSERT_EQ(job_run(read).outcome, job_outcome::completed) << c.variant << "\n" << m_log.text;
        EXPECT_EQ(read_bytes(path("ram.sav")), previous) << c.variant;

        write_bytes("ram.sav", save);
        dump_config write = sim_job(job_kind::workram_write, "snrom.ae");
        write.cpu.increase = static_cast<increase_choice>(c.increase);
        ASSERT_EQ(job_run(write).outcome, job_outcome::completed) << c.variant << "\n" << m_log.text;
        EXPECT_EQ(s->board().wram().bytes(), save) << c.variant;
        ASSERT_FALSE(write.backup_file.empty()) << c.variant;
        EXPECT_EQ(read_bytes(write.backup_file), previous) << c.variant;
        std::filesystem::remove(write.backup_file);
    }
}

// Counts the bytes the gauge sees and sets the cancel flag past a limit:
// the user pressing cancel while the program ROM streams in.
struct cancelling_gauge {
    std::atomic<bool>* flag;
    int limit;
    int seen = 0;
    static void range(void*, int) {}
    static void set(void*, void*, int) {}
    static void add(void* g, void*, int delta)
    {
        auto* self = static_cast<cancelling_gauge*>(g);
        self->seen += delta;
        if (self->seen >= self->limit) self->flag->store(true);
    }
    static void label(void*, const char*, ...) {}
};

TEST_F(job_roundtrip, usb_failure_or_cancel_mid_dump_leaves_the_reader_free_for_the_next_job)
{
    sim_cartridge_setup setup;
    setup.mapper = 4;
    setup.variant = "TLROM";
    setup.prg = random_bytes(0x40000, 77);
    setup.chr = random_bytes(0x20000, 78);
    std::unique_ptr<sim_session> s = session(setup);
    ASSERT_TRUE(s);

    // The 200th request from now fails, well inside the program ROM.
    s->bus().fail_vendor_transfer(200, sim_fault::error);
    dump_config failing = sim_job(job_kind::dump, "txrom.ad");
    job_result failed = job_run(failing);
    EXPECT_EQ(failed.outcome, job_outcome::reader_failed) << m_log.text;
    EXPECT_FALSE(failed.failure.empty());
    EXPECT_EQ(s->bus().open_handles(), 0);
    EXPECT_FALSE(std::filesystem::exists(failing.image_file));

    dump_config cancelled = sim_job(job_kind::dump, "txrom.ad");
    cancelling_gauge gauge{cancelled.cancel.get(), 0x10000};
    cancelled.cpu.progress = progress_control{&gauge,
                                              nullptr,
                                              cancelling_gauge::range,
                                              cancelling_gauge::set,
                                              cancelling_gauge::add,
                                              cancelling_gauge::label};
    m_log.text.clear();
    EXPECT_EQ(job_run(cancelled).outcome, job_outcome::cancelled) << m_log.text;
    EXPECT_EQ(s->bus().open_handles(), 0);
    EXPECT_FALSE(std::filesystem::exists(cancelled.image_file));
    EXPECT_LT(gauge.seen, 0x10000 + 0x4000) << "the transfer went on after the cancel";

    dump_and_compare("txrom.ad", setup, 11, 1, false, "after the failure and the cancel");
}

// Every image in the shared collection, through the board script of its
// mapper.
TEST_F(job_roundtrip, shared_images)
{
    std::filesystem::path dir = std::filesystem::path(ROMULET_SHARED_DIR) / "data" / "roms";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) GTEST_SKIP() << "no shared images in " << dir;
    struct script_for {
        int mapper;
        const char* script;
    } scripts[] = {{0, "nrom.ad"},         {1, "sxrom.ad"},  {2, "uorom.ad"}, {3, "cnrom.ad"},
                   {4, "txrom.ad"},        {7, "axrom.ad"},  {9, "mmc2.ad"},  {10, "mmc4.ae"},
                   {11, "colordreams.ad"}, {34, "bnrom.ad"}, {66, "gxrom.ad"}};
    int tried = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".nes") continue;
        romimage image{};
        if (!nes_image_load(nullptr, entry.path().string().c_str(), &image)) continue;
        sim_cartridge_setup setup;
        setup.mapper = image.mapper;
        setup.mirroring = image.mirroring == nes_mirroring::vertical ? 1 : 0;
        setup.prg.assign(image.prg.data, image.prg.data + image.prg.size);
        if (image.chr.size) setup.chr.assign(image.chr.data, image.chr.data + image.chr.size);
        // What the dump should give: the image's data after the mirror fix
        // that every dump goes through.
        std::vector<uint8_t> prg = setup.prg, chr = setup.chr;
        memory_image fix{};
        fix.data = prg.data();
        fix.size = static_cast<int32_t>(prg.size());
        if (fix.size > 0x3FFF) rom_mirror_fix(nullptr, &fix, 0x4000);
        prg.resize(static_cast<size_t>(fix.size));
        if (!chr.empty()) {
            fix.data = chr.data();
            fix.size = static_cast<int32_t>(chr.size());
            rom_mirror_fix(nullptr, &fix, 0x2000);
            chr.resize(static_cast<size_t>(fix.size));
        }
        romimage_free(&image);
        const char* script = nullptr;
        for (const script_for& s : scripts)
            if (s.mapper == setup.mapper) script = s.script;
        if (!script || (setup.mapper == 1 && setup.chr.empty() && setup.prg.size() > 0x40000))
            script = setup.mapper == 1 ? "surom.ae" : script;
        if (!script) continue;
        ++tried;
        // x4 on the character side covers the larger chips of a family.
        dump_and_compare(script, setup, prg, chr, 11, 4, false, entry.path().filename().string());
    }
    RecordProperty("images", tried);
    if (tried == 0) GTEST_SKIP() << "no image in " << dir << " has a shipped board script";
}

} // namespace
