// Flash boards: through the real driver, a script's recipe (select a bank,
// configure the command addresses, program a window) reaches every bank of
// the chip, and what it wrote reads back through the board's banking.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "reader/reader.h"
#include "reader/sim/sim_reader.h"
#include "sim_fixtures.h"

namespace {

void cpu_poke(reader_handle* h, uint16_t address, uint8_t value) { usb_reader.cpu.write(h, address, 1, &value); }

void mmc1_poke(reader_handle* h, uint16_t address, uint8_t value) {
    cpu_poke(h, address, 0x80);  // drops bits a flash block may have left in the shift register
    for (int i = 0; i < 5; ++i) cpu_poke(h, address, static_cast<uint8_t>((value >> i) & 1));
}

void mmc3_poke(reader_handle* h, uint8_t reg, uint8_t value) {
    cpu_poke(h, 0x8000, reg);
    cpu_poke(h, 0x8001, value);
}

struct flash_board_case {
    const char* name;
    int mapper;
    const char* variant;
    const char* prg_chip;
    const char* chr_chip;
    bool ppu;             // the case programs the character side
    int banks;            // banks to program
    int32_t window;       // where a bank appears
    int32_t size;         // bank size
    int32_t c0000, c2aaa, c5555;
    std::function<void(reader_handle*, int bank)> select;
};

void PrintTo(const flash_board_case& c, std::ostream* os) { *os << c.name; }

const flash_board_case cases[] = {
    {"nrom", 0, "", "SST39SF010A", "", false, 1, 0x8000, 0x8000, 0x8000, 0xAAAA, 0xD555,
     [](reader_handle*, int) {}},
    // Bank latch at $C000-$FFFF, flash cycles through the $8000 window.
    {"uxrom_512k", 2, "", "AM29F040B", "", false, 32, 0x8000, 0x4000, 0x8000, 0xAAAA, 0x9555,
     [](reader_handle* h, int bank) { cpu_poke(h, 0xC000, static_cast<uint8_t>(bank)); }},
    {"uxrom_256k_macronix", 2, "UOROM", "MX29F040", "", false, 16, 0x8000, 0x4000, 0x8000, 0x82AA, 0x8555,
     [](reader_handle* h, int bank) { cpu_poke(h, 0xC000, static_cast<uint8_t>(bank)); }},
    // SUROM: 512 KiB of flash and character RAM; the unlock cycles reset the
    // MMC1 shift register but never load a register.
    {"surom_chr_ram", 1, "SUROM", "AM29F040B", "", false, 32, 0x8000, 0x4000, 0x8000, 0xAAAA, 0x9555,
     [](reader_handle* h, int bank) {
         mmc1_poke(h, 0xA000, static_cast<uint8_t>((bank >> 4) << 4));
         mmc1_poke(h, 0xE000, static_cast<uint8_t>(bank & 15));
     }},
    // Two 4 KiB character windows: commands through $0000, data through $1000.
    {"mmc1_chr_flash", 1, "SKROM", "AM29F040B", "MX29F040", true, 32, 0x1000, 0x1000, 0x0000, 0x02AA, 0x0555,
     [](reader_handle* h, int bank) {
         mmc1_poke(h, 0x8000, 0x1C);
         mmc1_poke(h, 0xC000, static_cast<uint8_t>(bank));
     }},
    // MMC3: data through R7 at $A000, commands in the fixed $C000 bank,
    // both away from the bank registers at $8000-$9FFF.
    {"mmc3_prg", 4, "TKROM", "AM29F040B", "AM29F040B", false, 64, 0xA000, 0x2000, 0xC000, 0xC2AA, 0xC555,
     [](reader_handle* h, int bank) { mmc3_poke(h, 7, static_cast<uint8_t>(bank)); }},
    // A chip decoding A14-A0 on 1 KiB banks: one bank per command address
    // (page 21 holds 0x5555, page 10 holds 0x2AAA), data through R4.
    {"mmc3_chr_a14_decoder", 4, "TKROM", "AM29F040B", "SST39SF040", true, 32, 0x1800, 0x0400, 0x1C00, 0x16AA,
     0x1155,
     [](reader_handle* h, int bank) {
         mmc3_poke(h, 2, 21);
         mmc3_poke(h, 3, 10);
         mmc3_poke(h, 5, 0);
         mmc3_poke(h, 4, static_cast<uint8_t>(bank));
     }},
};

class flash_board : public ::testing::TestWithParam<flash_board_case> {};

TEST_P(flash_board, every_bank_programs_and_reads_back) {
    const flash_board_case& c = GetParam();
    sim_cartridge_spec spec;
    spec.mapper = c.mapper;
    spec.variant = c.variant;
    spec.prg_flash = flash_chip_model_find(c.prg_chip);
    spec.chr_flash = *c.chr_chip ? flash_chip_model_find(c.chr_chip) : nullptr;
    sim_options o;
    o.time_scale = 0;
    std::string error;
    auto s = sim_session_build(spec, o, &error);
    ASSERT_TRUE(s) << error;
    reader_handle* h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    const reader_memory_ops& ops = c.ppu ? usb_reader.ppu : usb_reader.cpu;
    ops.flash_config(h, c.c0000, c.c2aaa, c.c5555, 0x100, 0);
    ops.flash_erase(h, c.c2aaa, 1);
    for (int bank = 0; bank < c.banks; ++bank) {
        c.select(h, bank);
        std::vector<uint8_t> data = tagged(static_cast<uint32_t>(c.size), 0x100);
        data[0] = static_cast<uint8_t>(bank);
        ops.flash_program(h, &null_progress, c.window, c.size, data.data(), 1, 1);
    }
    for (int bank = 0; bank < c.banks; ++bank) {
        c.select(h, bank);
        std::vector<uint8_t> want = tagged(static_cast<uint32_t>(c.size), 0x100);
        want[0] = static_cast<uint8_t>(bank);
        std::vector<uint8_t> got(static_cast<size_t>(c.size));
        ops.read(h, &null_progress, c.window, c.size, got.data());
        ASSERT_EQ(got, want) << "bank " << bank;
    }
    usb_reader.close(h);
}

INSTANTIATE_TEST_SUITE_P(sim, flash_board, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
