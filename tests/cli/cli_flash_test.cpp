// Flash cartridges through the command line, as their owners use them: a
// virtual cartridge made with sim-create, an image programmed into it and
// the cartridge dumped back, each a run of its own. Every flash board
// script meets every chip of the device table on each of its flash buses:
// the chip is programmed byte-exact, or the job is refused before anything
// is erased with the reason. Then the chip that is not the one named, no
// chip at all, and a chip with a stuck bit.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace {

// How a board fares with chips that compare A14-A0 in their command cycles
// (chips that compare A10-A0 fit every flash board).
enum class wide_chips {
    direct,  // its command windows reach them
    cycles,  // the host writes every cycle with its bank (not page-write chips)
    refused, // out of reach
};

struct flash_board {
    const char* script;
    int mapper;
    const char* variant;
    size_t prg;
    size_t chr; // 0: character RAM
    wide_chips cpu;
    wide_chips ppu;
};

const flash_board boards[] = {
    {"nrom.af", 0, "", 0x8000, 0x2000, wide_chips::direct, wide_chips::refused},
    {"unrom.af", 2, "UNROM", 0x10000, 0, wide_chips::cycles, wide_chips::direct},
    {"uxrom.af", 2, "", 0x10000, 0, wide_chips::cycles, wide_chips::direct},
    {"surom.ag", 1, "SUROM", 0x10000, 0, wide_chips::refused, wide_chips::direct},
    {"skrom.ag", 1, "SKROM", 0x10000, 0x8000, wide_chips::refused, wide_chips::refused},
    {"tkrom.ag", 4, "TKROM", 0x10000, 0x8000, wide_chips::direct, wide_chips::direct},
    {"unrom512.af", 30, "UNROM512", 0x10000, 0, wide_chips::cycles, wide_chips::direct},
    {"unrom512.af", 30, "UNROM512-1S", 0x10000, 0, wide_chips::cycles, wide_chips::direct},
    {"unrom512.af", 30, "UNROM512-4S", 0x10000, 0, wide_chips::cycles, wide_chips::direct},
    {"action53.af", 28, "", 0x10000, 0, wide_chips::direct, wide_chips::direct},
    {"gtrom.af", 111, "", 0x10000, 0, wide_chips::direct, wide_chips::direct},
};

struct chip {
    const char* name; // as the device table spells it
    bool wide;        // compares A14-A0
    bool page_write;
};

const chip chips[] = {
    {"Am29F010", true, false},    {"Am29F040B", false, false}, {"SST39SF010A", true, false},
    {"SST39SF020A", true, false}, {"SST39SF040", true, false}, {"MX29F040", false, false},
    {"W29C020", true, true},      {"W49F002", true, false},    {"AT49F040", true, false},
};

// One pairing: the chip on one bus, a chip that fits on the other.
struct pairing {
    const flash_board* board;
    std::string prg_chip, chr_chip; // chr empty: character RAM
    const char* refusal;            // null: programs byte-exact
    std::string folder;
};

const char* expected_refusal(wide_chips fate, const chip& c)
{
    if (!c.wide || fate == wide_chips::direct) return nullptr;
    if (fate == wide_chips::refused) return "in its command cycles, but";
    return c.page_write ? "writes whole pages" : nullptr;
}

class cli_flash : public ::testing::Test {
protected:
    temp_folder here;
    std::string scripts = cli_run_folder();

    std::vector<std::string> with_scripts(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--scripts", scripts});
        return args;
    }

    // Runs one command in every pairing's folder at once and waits for all.
    std::vector<cli_result> run_all(const std::vector<pairing>& cases,
                                    std::vector<std::string> (*command)(const pairing&))
    {
        std::vector<cli_child> children;
        for (const pairing& p : cases) children.push_back(cli_start(command(p), p.folder));
        std::vector<cli_result> results;
        for (const cli_child& c : children) results.push_back(cli_collect(c, 120));
        return results;
    }

    cli_result run(const std::string& folder, const std::vector<std::string>& args)
    {
        return cli_run(args, folder);
    }
};

std::vector<std::string> create_of(const pairing& p)
{
    std::vector<std::string> a = {"sim-create",      "cart.nes", "--mapper", std::to_string(p.board->mapper),
                                  "--sim-prg-flash", p.prg_chip};
    if (!p.chr_chip.empty()) a.insert(a.end(), {"--sim-chr-flash", p.chr_chip});
    if (*p.board->variant) a.insert(a.end(), {"--sim-board", p.board->variant});
    return a;
}

std::string scripts_folder;

std::vector<std::string> program_of(const pairing& p)
{
    std::vector<std::string> a = {"program",       "--board",   p.board->script, "image.nes",
                                  "--cpu-device",  p.prg_chip,  "--reader",      "sim:cart.nes",
                                  "--no-progress", "--scripts", scripts_folder};
    if (!p.chr_chip.empty()) a.insert(a.end(), {"--ppu-device", p.chr_chip});
    return a;
}

std::vector<std::string> dump_of(const pairing& p)
{
    return {"dump",     "--board",      p.board->script, "-o",          "dump.nes",
            "--reader", "sim:cart.nes", "--scripts",     scripts_folder};
}

TEST_F(cli_flash, every_board_with_every_chip_programs_byte_exact_or_is_refused_before_erasing)
{
    if (!have_flash) GTEST_SKIP() << "no flash job in this build";
    scripts_folder = scripts;
    std::vector<pairing> cases;
    for (const flash_board& b : boards) {
        for (const chip& c : chips) {
            // The chip on the program bus, an A10-A0 chip on the other.
            cases.push_back({&b, c.name, b.chr ? "Am29F040B" : "", expected_refusal(b.cpu, c), ""});
            if (b.chr) cases.push_back({&b, "Am29F040B", c.name, expected_refusal(b.ppu, c), ""});
        }
    }
    uint32_t seed = 300;
    std::vector<std::vector<uint8_t>> prgs, chrs;
    for (size_t i = 0; i < cases.size(); ++i) {
        pairing& p = cases[i];
        p.folder = here / ("case" + std::to_string(i));
        std::filesystem::create_directories(p.folder);
        prgs.push_back(random_bytes(p.board->prg, ++seed));
        chrs.push_back(random_bytes(p.board->chr, ++seed));
        nes_write(p.folder + "/image.nes", p.board->mapper, prgs.back(), chrs.back(), true, false);
    }

    std::vector<cli_result> made = run_all(cases, create_of);
    std::vector<std::vector<uint8_t>> blank;
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(made[i].status, 0) << made[i].err;
        blank.push_back(file_bytes(cases[i].folder + "/cart.nes"));
    }
    std::vector<cli_result> programmed = run_all(cases, program_of);
    std::vector<cli_result> dumped = run_all(cases, dump_of);
    for (size_t i = 0; i < cases.size(); ++i) {
        const pairing& p = cases[i];
        SCOPED_TRACE(std::string(p.board->script) + " " + p.prg_chip + " / " + p.chr_chip);
        const cli_result& r = programmed[i];
        if (p.refusal) {
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            EXPECT_NE(r.out.find(p.refusal), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("not programmed: nothing was erased or programmed"), std::string::npos)
                << r.out;
            EXPECT_TRUE(file_bytes(p.folder + "/cart.nes") == blank[i]) << "the chips changed";
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(", verified\n"), std::string::npos) << r.out;
        ASSERT_EQ(dumped[i].status, 0) << dumped[i].out << dumped[i].err;
        nes_data back = nes_read(p.folder + "/dump.nes");
        ASSERT_TRUE(back.ok);
        EXPECT_TRUE(back.prg == prgs[i]) << "program flash differs";
        EXPECT_TRUE(back.chr == chrs[i]) << "character flash differs";
    }
}

// The cartridge was made with one chip and the job names another, or has
// no chip where the image wants one: refused before anything is erased, the
// log naming what answered. "auto" takes the chip that answers.
TEST_F(cli_flash, the_chip_id_decides_before_anything_is_erased)
{
    if (!have_flash) GTEST_SKIP() << "no flash job in this build";
    struct id_case {
        const char* name;
        const char* script;
        int mapper;
        const char* fitted_prg;
        const char* fitted_chr; // "": character RAM
        const char* named_prg;
        const char* named_chr; // null: not given
        int status;
        const char* log;
    };
    const id_case cases[] = {
        {"SST fitted, AMD named", "uxrom.af", 2, "SST39SF040", "", "Am29F040B", nullptr, 2,
         "Program Flash: the chip answers ID bf b7 (SST39SF040), not 01 a4 of the chosen Am29F040B; refused "
         "before "
         "anything was erased\n"},
        {"AMD fitted, SST named", "tkrom.ag", 4, "AM29F040B", "SST39SF040", "SST39SF040", "SST39SF040", 2,
         "Program Flash: the chip answers ID 01 a4 (Am29F040B), not bf b7 of the chosen SST39SF040; refused "
         "before "
         "anything was erased\n"},
        {"no character chip", "nrom.af", 0, "SST39SF010A", "", "SST39SF010A", "Am29F040B", 2,
         "Charcter Flash: no answer to the chip ID command"},
        {"auto", "tkrom.ag", 4, "SST39SF040", "MX29F040", "auto", "auto", 0,
         "Program Flash: the chip answers ID bf b7: SST39SF040\nCharcter Flash: the chip answers ID c2 a4: "
         "MX29F040\n"},
    };
    uint32_t seed = 500;
    for (const id_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = here / c.name;
        std::filesystem::create_directories(folder);
        std::vector<uint8_t> prg = random_bytes(0x10000, ++seed), chr = random_bytes(0x2000, ++seed);
        nes_write(folder + "/image.nes", c.mapper, prg, chr, true, false);
        std::vector<std::string> create = {
            "sim-create", "cart.nes", "--mapper", std::to_string(c.mapper), "--sim-prg-flash", c.fitted_prg};
        if (*c.fitted_chr) create.insert(create.end(), {"--sim-chr-flash", c.fitted_chr});
        ASSERT_EQ(run(folder, create).status, 0);
        if (c.mapper == 2) nes_write(folder + "/image.nes", c.mapper, prg, {}, true, false);
        const std::vector<uint8_t> before = file_bytes(folder + "/cart.nes");
        std::vector<std::string> program = {"program",   "--board",      c.script,
                                            "image.nes", "--cpu-device", c.named_prg,
                                            "--reader",  "sim:cart.nes", "--no-progress"};
        if (c.named_chr) program.insert(program.end(), {"--ppu-device", c.named_chr});
        cli_result r = run(folder, with_scripts(program));
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(c.log), std::string::npos) << r.out;
        if (c.status != 0) {
            EXPECT_TRUE(file_bytes(folder + "/cart.nes") == before) << "the chips changed";
            continue;
        }
        cli_result dumped =
            run(folder,
                with_scripts({"dump", "--board", c.script, "-o", "dump.nes", "--reader", "sim:cart.nes"}));
        ASSERT_EQ(dumped.status, 0) << dumped.out << dumped.err;
        nes_data back = nes_read(folder + "/dump.nes");
        EXPECT_TRUE(back.prg == prg);
        EXPECT_TRUE(back.chr == chr);
    }
}

// A program flash bit that never programs: the compare finds it and the
// job exits 3 saying the chips are partly programmed; without the compare
// the job ends, but its last line says the result is unverified.
TEST_F(cli_flash, a_stuck_bit_fails_the_compare_and_without_it_the_result_is_unverified)
{
    if (!have_flash) GTEST_SKIP() << "no flash job in this build";
    std::vector<uint8_t> prg = random_bytes(0x8000, 600);
    prg[0x1234] |= 0x01;
    nes_write(here / "image.nes", 0, prg, random_bytes(0x2000, 601), true, false);
    for (bool compare : {true, false}) {
        SCOPED_TRACE(compare ? "compare" : "no compare");
        ASSERT_EQ(run(here.path(), {"sim-create", "cart.nes", "--mapper", "0", "--sim-prg-flash",
                                    "SST39SF010A", "--sim-chr-flash", "AM29F040B", "--force"})
                      .status,
                  0);
        std::vector<uint8_t> side = file_bytes(here / "cart.nes.sim");
        std::string fault = "prg_stuck=0x1234,0x01,0x00\n";
        side.insert(side.end(), fault.begin(), fault.end());
        file_write(here / "cart.nes.sim", side);
        std::vector<std::string> program = {"program",      "--board",      "nrom.af",      "image.nes",
                                            "--cpu-device", "SST39SF010A",  "--ppu-device", "Am29F040B",
                                            "--reader",     "sim:cart.nes", "--no-progress"};
        if (!compare) program.push_back("--no-compare");
        cli_result r = run(here.path(), with_scripts(program));
        if (compare) {
            EXPECT_EQ(r.status, 3) << r.out << r.err;
            EXPECT_NE(r.out.find("Program Flash memory compare failed, offset 0x004000\n"), std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("the chips are partly programmed"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_NE(
                r.out.find("programmed: program flash SST39SF010A 0x008000 bytes, character flash Am29F040B "
                           "0x002000 bytes, "),
                std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find(", unverified (no compare)\n"), std::string::npos) << r.out;
        }
    }
}

} // namespace
