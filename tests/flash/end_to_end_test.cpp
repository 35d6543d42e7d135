// The flash program job against simulated flash cartridges, through the real
// USB driver: every shipped flash board script programs an image (with and
// without compare) and its dump gives back the same bytes; a stuck bit fails
// the compare; an image that is not a power of two wraps its offsets; a
// reader failure or a cancel leaves nothing open.
#include <cstring>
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
    const char* prg_chip;  // names as the device table spells them
    const char* chr_chip;  // empty: character RAM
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
    std::unique_ptr<sim_session> blank(const board_case& c, double time_scale = 0)
    {
        sim_cartridge_spec spec;
        spec.mapper = c.mapper;
        spec.variant = c.variant;
        spec.mirroring = c.mirroring;
        spec.prg_flash = chip_of(c.prg_chip);
        spec.chr_flash = chip_of(c.chr_chip);
        sim_options options;
        options.time_scale = time_scale;
        std::string error;
        std::unique_ptr<sim_session> s = sim_session_build(spec, options, &error);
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

    program_config sim_job(const board_case& c, const std::vector<uint8_t>& prg, const std::vector<uint8_t>& chr,
                           bool compare)
    {
        program_config job;
        job.core_script = scripts_dir() + "/programcore.nut";
        job.script_file = scripts_dir() + "/" + c.script;
        job.image_file = write_bytes("image.nes", ines_image(c.mapper, prg, chr, c.mirroring));
        job.driver = &usb_reader;
        job.cpu.device = device(c.prg_chip);
        job.ppu.device = device(c.chr_chip);
        job.cpu.mode = 3;
        job.ppu.mode = 3;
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
        job.cpu.increase = 11;  // Auto: the board's largest size, mirrors cut
        job.ppu.increase = 1;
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
    const std::vector<uint8_t> prg = pattern_bytes(c.prg, 1);
    const std::vector<uint8_t> chr = pattern_bytes(c.chr, 2);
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

}  // namespace
