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

void cpu_poke(reader_handle* h, uint16_t address, uint8_t value)
{
    usb_reader.cpu.write(h, address, 1, &value);
}

void mmc1_poke(reader_handle* h, uint16_t address, uint8_t value)
{
    cpu_poke(h, address, 0x80); // drops bits a flash block may have left in the shift register
    for (int i = 0; i < 5; ++i) cpu_poke(h, address, static_cast<uint8_t>((value >> i) & 1));
}

void mmc3_poke(reader_handle* h, uint8_t reg, uint8_t value)
{
    cpu_poke(h, 0x8000, reg);
    cpu_poke(h, 0x8001, value);
}

struct flash_board_case {
    const char* name;
    int mapper;
    const char* variant;
    const char* prg_chip;
    const char* chr_chip;
    bool ppu;       // the case programs the character side
    int banks;      // banks to program
    int32_t window; // where a bank appears
    int32_t size;   // bank size
    int32_t c0000, c2aaa, c5555;
    std::function<void(reader_handle*, int bank)> select;
};

void PrintTo(const flash_board_case& c, std::ostream* os)
{
    *os << c.name;
}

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
    // The homebrew boards: UNROM 512 with a chip the reader reaches through
    // $8000, GTROM and Action 53 with one 32 KiB window, registers at $5000.
    {"unrom512_amd", 30, "", "AM29F040B", "", false, 32, 0x8000, 0x4000, 0x8000, 0x82AA, 0x8555,
     [](reader_handle* h, int bank) { cpu_poke(h, 0xC000, static_cast<uint8_t>(bank)); }},
    {"gtrom", 111, "", "SST39SF040", "", false, 16, 0x8000, 0x8000, 0x8000, 0xAAAA, 0xD555,
     [](reader_handle* h, int bank) { cpu_poke(h, 0x5000, static_cast<uint8_t>(bank)); }},
    {"action53", 28, "", "SST39SF040", "", false, 16, 0x8000, 0x8000, 0x8000, 0xAAAA, 0xD555,
     [](reader_handle* h, int bank) {
         for (auto [address, value] :
              {std::pair{0x5000, 0x80}, {0x8000, 0x02}, {0x5000, 0x81}, {0x8000, bank}, {0x5000, 0x00}})
             cpu_poke(h, static_cast<uint16_t>(address), static_cast<uint8_t>(value));
     }},
};

// UNROM 512 with an SST39SF040, as a game flashes itself: every command
// cycle with its bank latched first (0x5555 in bank 1 at $9555, 0x2AAA in
// bank 0 at $AAAA), then the data in its own bank; a 4 KiB sector erase the
// same way. Bus writes only, no flash request of the reader.
TEST(flash_board_cycles, unrom512_is_flashed_cycle_by_cycle)
{
    sim_cartridge_setup setup;
    setup.mapper = 30;
    setup.prg_flash = flash_chip_model_find("SST39SF040");
    sim_options o;
    o.time_scale = 0;
    std::string error;
    auto s = sim_session_build(setup, o, &error);
    ASSERT_TRUE(s) << error;
    reader_handle* h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    auto command = [&](std::initializer_list<std::pair<int, uint8_t>> cycles) {
        for (auto [offset, value] : cycles) {
            cpu_poke(h, 0xC000, static_cast<uint8_t>(offset / 0x4000));
            cpu_poke(h, static_cast<uint16_t>(0x8000 + offset % 0x4000), value);
        }
    };
    auto program = [&](int bank, uint16_t address, uint8_t value) {
        command({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}});
        cpu_poke(h, 0xC000, static_cast<uint8_t>(bank));
        cpu_poke(h, address, value);
    };
    program(0, 0x8000, 0x12);
    program(5, 0x9234, 0x34);
    program(31, 0xBFFF, 0x56);
    flash_chip& chip = *s->board().prg().chip();
    EXPECT_EQ(chip.peek(0x00000), 0x12);
    EXPECT_EQ(chip.peek(5 * 0x4000 + 0x1234), 0x34);
    EXPECT_EQ(chip.peek(0x7FFFF), 0x56);
    // Without the bank switches the cycles miss the command cells.
    cpu_poke(h, 0xC000, 0);
    for (auto [address, value] : {std::pair{0x9555, 0xAA}, {0xAAAA, 0x55}, {0x9555, 0xA0}, {0x8001, 0x00}})
        cpu_poke(h, static_cast<uint16_t>(address), static_cast<uint8_t>(value));
    EXPECT_EQ(chip.peek(0x00001), 0xFF);
    // Sector erase: the sector of bank 5's byte goes, the others stay.
    command({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}});
    cpu_poke(h, 0xC000, 5);
    cpu_poke(h, 0x9000, 0x30);
    EXPECT_EQ(chip.peek(5 * 0x4000 + 0x1234), 0xFF);
    EXPECT_EQ(chip.peek(0x00000), 0x12);
    usb_reader.close(h);
}

class flash_board : public ::testing::TestWithParam<flash_board_case> {};

TEST_P(flash_board, every_bank_programs_and_reads_back)
{
    const flash_board_case& c = GetParam();
    sim_cartridge_setup setup;
    setup.mapper = c.mapper;
    setup.variant = c.variant;
    setup.prg_flash = flash_chip_model_find(c.prg_chip);
    setup.chr_flash = *c.chr_chip ? flash_chip_model_find(c.chr_chip) : nullptr;
    sim_options o;
    o.time_scale = 0;
    std::string error;
    auto s = sim_session_build(setup, o, &error);
    ASSERT_TRUE(s) << error;
    reader_handle* h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    const reader_memory_ops& ops = c.ppu ? usb_reader.ppu : usb_reader.cpu;
    ops.flash_config(h, c.c0000, c.c2aaa, c.c5555, 0x100, 0);
    ops.flash_erase(h, c.c2aaa, flash_wait::poll);
    for (int bank = 0; bank < c.banks; ++bank) {
        c.select(h, bank);
        std::vector<uint8_t> data = tagged(static_cast<uint32_t>(c.size), 0x100);
        data[0] = static_cast<uint8_t>(bank);
        ops.flash_program(h, &null_progress, c.window, c.size, data.data(), flash_wait::poll, 1);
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

} // namespace

namespace {

// Every chip model on the program side of an NROM flash board, programmed
// through the driver as the program job does: configure, erase with
// waiting when the chip needs it, one block per request while polling.
class flash_chip_model_test : public ::testing::TestWithParam<flash_chip_model> {};

TEST_P(flash_chip_model_test, programs_an_nrom_image_through_the_driver)
{
    const flash_chip_model& chip = GetParam();
    sim_cartridge_setup setup;
    setup.prg_flash = &chip;
    setup.chr_flash = flash_chip_model_find("AM29F040B");
    sim_options o; // datasheet times, on the simulated clock
    std::string error;
    auto s = sim_session_build(setup, o, &error);
    ASSERT_TRUE(s) << error;
    reader_handle* h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    bool page_write = chip.page_size != 0;
    usb_reader.cpu.flash_config(h, 0x8000, 0xAAAA, 0xD555, page_write ? chip.page_size : 0x100, 0);
    if (!page_write) usb_reader.cpu.flash_erase(h, 0xAAAA, flash_wait::poll);
    std::vector<uint8_t> data = tagged(0x8000, 0x100);
    for (size_t i = 0; i < data.size(); i += 3) data[i] = static_cast<uint8_t>(i >> 3);
    EXPECT_EQ(usb_reader.cpu.flash_program(h, &null_progress, 0x8000, 0x8000, data.data(), flash_wait::poll,
                                           page_write ? 0 : 1),
              0x8000);
    uint8_t status[2];
    usb_reader.flash_status(h, status);
    EXPECT_EQ(status[0], 0);
    std::vector<uint8_t> got(0x8000);
    usb_reader.cpu.read(h, &null_progress, 0x8000, 0x8000, got.data());
    EXPECT_EQ(got, data);
    uint8_t id[2];
    usb_reader.cpu.flash_id(h, id);
    EXPECT_EQ(id[0], chip.manufacturer_id);
    EXPECT_EQ(id[1], chip.device_id);
    usb_reader.close(h);
}

std::vector<flash_chip_model> all_models()
{
    size_t n = 0;
    const flash_chip_model* m = flash_chip_models(&n);
    return std::vector<flash_chip_model>(m, m + n);
}

INSTANTIATE_TEST_SUITE_P(sim, flash_chip_model_test, ::testing::ValuesIn(all_models()),
                         [](const auto& info) { return std::string(info.param.name); });

// Both chips at once, fed the way the program job's scheduler feeds them:
// every tick, one block to each side whose busy byte reads idle.
TEST(flash_side_by_side, each_bus_is_fed_when_its_own_chip_is_idle)
{
    sim_cartridge_setup setup;
    setup.prg_flash = flash_chip_model_find("AT49F040");  // 50 us per byte
    setup.chr_flash = flash_chip_model_find("AM29F040B"); // 7 us per byte
    sim_options o;
    std::string error;
    auto s = sim_session_build(setup, o, &error);
    ASSERT_TRUE(s) << error;
    reader_handle* h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    usb_reader.cpu.flash_config(h, 0x8000, 0xAAAA, 0xD555, 0x100, 0);
    usb_reader.ppu.flash_config(h, 0x0000, 0x0AAA, 0x1555, 0x100, 0);
    std::vector<uint8_t> prg = tagged(0x8000, 0x100), chr = tagged(0x2000, 0x20);
    int32_t cpu_done = 0, ppu_done = 0;
    int ticks = 0, ppu_finished_at = 0;
    const usb_backend* b = s->bus().backend();
    while (cpu_done < 0x8000 || ppu_done < 0x2000) {
        b->sleep_ms(b->context, 2);
        ++ticks;
        uint8_t busy[2];
        usb_reader.flash_status(h, busy);
        if (!busy[0] && cpu_done < 0x8000)
            cpu_done += usb_reader.cpu.flash_program(h, &null_progress, 0x8000 + cpu_done, 0x100,
                                                     prg.data() + cpu_done, flash_wait::none, 0);
        if (!busy[1] && ppu_done < 0x2000) {
            ppu_done += usb_reader.ppu.flash_program(h, &null_progress, ppu_done, 0x100,
                                                     chr.data() + ppu_done, flash_wait::none, 0);
            if (ppu_done == 0x2000) ppu_finished_at = ticks;
        }
        ASSERT_LT(ticks, 100000);
    }
    // 256 bytes take 12.8 ms on the slow chip and 1.8 ms on the fast one.
    EXPECT_LT(ppu_finished_at, ticks / 4) << "the fast side did not wait for the slow one";
    s->clock().advance_ms(20);
    std::vector<uint8_t> got(0x8000);
    usb_reader.cpu.read(h, &null_progress, 0x8000, 0x8000, got.data());
    EXPECT_EQ(got, prg);
    got.resize(0x2000);
    usb_reader.ppu.read(h, &null_progress, 0, 0x2000, got.data());
    EXPECT_EQ(got, chr);
    usb_reader.close(h);
}

} // namespace
