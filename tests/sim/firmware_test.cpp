// The reader firmware's answers to the vendor requests, driven directly.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "reader/sim/board_factory.h"
#include "reader/sim/sim_firmware.h"
#include "sim_fixtures.h"

namespace {

constexpr uint8_t mask = 0x3C;

struct firmware_fixture {
    sim_clock clock;
    sim_board_build cart;
    sim_firmware fw;

    explicit firmware_fixture(sim_cartridge_setup setup)
        : cart(make(setup, clock)), fw(cart.board.get(), clock, mask)
    {
    }

    static sim_board_build make(const sim_cartridge_setup& setup, sim_clock& clock)
    {
        std::string error;
        sim_board_build b = sim_board_create(setup, clock, &error);
        EXPECT_TRUE(b.board) << error;
        return b;
    }

    int out(int request, int value, int index, std::vector<uint8_t> plain)
    {
        for (uint8_t& b : plain) b ^= mask;
        return fw.control(0x40, request, value, index, plain.data(), static_cast<int>(plain.size()));
    }
    std::vector<uint8_t> in(int request, int value, int index, int size, int* result = nullptr)
    {
        std::vector<uint8_t> data(static_cast<size_t>(size));
        int r = fw.control(0xC0, request, value, index, data.data(), size);
        if (result) *result = r;
        return data;
    }
    // Command addresses as a board script for a 32 KiB window would set them.
    void configure(int bus, uint16_t c0000, uint16_t c2aaa, uint16_t c5555, uint16_t pagesize = 0x100)
    {
        ASSERT_EQ(out(9, 0, bus,
                      {static_cast<uint8_t>(c0000), static_cast<uint8_t>(c0000 >> 8),
                       static_cast<uint8_t>(c2aaa), static_cast<uint8_t>(c2aaa >> 8),
                       static_cast<uint8_t>(c5555), static_cast<uint8_t>(c5555 >> 8),
                       static_cast<uint8_t>(pagesize), static_cast<uint8_t>(pagesize >> 8), 0}),
                  9);
    }
};

sim_cartridge_setup nrom_flash(const char* prg_chip, const char* chr_chip)
{
    sim_cartridge_setup setup;
    setup.mapper = 0;
    setup.mirroring = 1;
    setup.prg_flash = flash_chip_model_find(prg_chip);
    setup.chr_flash = flash_chip_model_find(chr_chip);
    return setup;
}

TEST(firmware, reads_and_unmasked_writes_on_both_buses)
{
    firmware_fixture f(tagged_setup(2, "UOROM", 0x40000, 0));
    // Bank 7 at $8000, written where the fixed bank's byte (31) holds its
    // bits: the board has bus conflicts.
    EXPECT_EQ(f.out(4, 0xE000, 0, {7}), 1);
    EXPECT_EQ(f.in(3, 0x9FFF, 0, 2), (std::vector<uint8_t>{14, 15}));
    EXPECT_EQ(f.out(7, 0x0FFE, 0, {0x12, 0x34, 0x56}), 3);
    EXPECT_EQ(f.in(6, 0x0FFE, 0, 3), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
    EXPECT_EQ(f.in(13, 0, 0, 1), (std::vector<uint8_t>{12}));
}

TEST(firmware, keeps_the_flash_configuration_per_bus)
{
    firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
    // The host's payload for command addresses 0x8000, 0x2AAA, 0x5555, page
    // size 0x100 and retry on.
    EXPECT_EQ(f.out(9, 0, 1, {0x00, 0x80, 0xAA, 0x2A, 0x55, 0x55, 0x00, 0x01, 0x01}), 9);
    const sim_flash_config& cpu = f.fw.flash_config(1);
    EXPECT_TRUE(cpu.valid);
    EXPECT_EQ(cpu.command_0000, 0x8000);
    EXPECT_EQ(cpu.command_2aaa, 0x2AAA);
    EXPECT_EQ(cpu.command_5555, 0x5555);
    EXPECT_EQ(cpu.pagesize, 0x100);
    EXPECT_TRUE(cpu.retry);
    EXPECT_FALSE(f.fw.flash_config(2).valid);
    EXPECT_EQ(f.out(1, 0, 0, {}), 0);
    EXPECT_FALSE(f.fw.flash_config(1).valid) << "start forgets the configuration";
}

struct stall_case {
    const char* name;
    int type, request, index, size;
};

const stall_case stalls[] = {
    {"unknown_request", 0xC0, 2, 0, 1},
    {"read_sent_as_out", 0x40, 3, 0, 4},
    {"write_sent_as_in", 0xC0, 4, 0, 4},
    {"status_of_no_bus", 0xC0, 8, 0, 1},
    {"status_both_one_byte", 0xC0, 8, 3, 1},
    {"config_short", 0x40, 9, 1, 8},
    {"config_bus_3", 0x40, 9, 3, 9},
    {"program_short_block", 0x40, 10, 1, 255},
    {"program_unconfigured", 0x40, 10, 2, 256},
    {"erase_unconfigured", 0x40, 11, 2, 0},
    {"id_unconfigured", 0xC0, 12, 2, 2},
    {"wiring_two_bytes", 0xC0, 13, 0, 2},
    {"over_256", 0xC0, 3, 0, 257},
};

void PrintTo(const stall_case& c, std::ostream* os)
{
    *os << c.name;
}

class firmware_stall : public ::testing::TestWithParam<stall_case> {};

TEST_P(firmware_stall, malformed_requests_are_stalled)
{
    const stall_case& c = GetParam();
    firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
    f.configure(1, 0x8000, 0xAAAA, 0xD555);
    std::vector<uint8_t> data(300);
    EXPECT_EQ(f.fw.control(c.type, c.request, 0, c.index, data.data(), c.size), -EPIPE);
}

INSTANTIATE_TEST_SUITE_P(firmware, firmware_stall, ::testing::ValuesIn(stalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(firmware, programs_a_block_and_reports_busy_per_bus)
{
    firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
    f.configure(1, 0x8000, 0xAAAA, 0xD555);
    std::vector<uint8_t> block(256);
    for (int i = 0; i < 256; ++i) block[i] = static_cast<uint8_t>(i == 7 ? 0xFF : i);
    ASSERT_EQ(f.out(10, 0xC100, 1, block), 256);
    EXPECT_EQ(f.in(8, 0, 1, 1), (std::vector<uint8_t>{1}));
    EXPECT_EQ(f.in(8, 0, 2, 1), (std::vector<uint8_t>{0}));
    EXPECT_EQ(f.in(8, 0, 3, 2), (std::vector<uint8_t>{1, 0}));
    // 254 bytes to program (bytes 7 and 255 are 0xFF and need none), 14 us each.
    f.clock.advance_us(254 * 14 - 1);
    EXPECT_EQ(f.in(8, 0, 1, 1)[0], 1);
    f.clock.advance_us(1);
    EXPECT_EQ(f.in(8, 0, 1, 1)[0], 0);
    EXPECT_EQ(f.in(3, 0xC100, 0, 256), block);
    const std::vector<uint8_t>& chip = f.cart.board->prg().bytes();
    EXPECT_EQ(chip[0x4100], 0x00);
    EXPECT_EQ(chip[0x41FE], 0xFE);
}

TEST(firmware, a_block_sent_while_busy_waits_its_turn)
{
    firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
    f.configure(1, 0x8000, 0xAAAA, 0xD555);
    std::vector<uint8_t> a(256, 0x11), b(256, 0x22);
    f.out(10, 0x8000, 1, a);
    f.out(10, 0x8100, 1, b);
    f.clock.advance_us(512 * 14);
    EXPECT_EQ(f.in(8, 0, 1, 1)[0], 0);
    EXPECT_EQ(f.in(3, 0x80FF, 0, 2), (std::vector<uint8_t>{0x11, 0x22}));
}

TEST(firmware, both_buses_program_at_once)
{
    firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
    f.configure(1, 0x8000, 0xAAAA, 0xD555);
    f.configure(2, 0x0000, 0x0AAA, 0x1555); // A10-A0 decoder: 0x2AA and 0x555
    std::vector<uint8_t> block(256, 0x5A);
    f.out(10, 0x8000, 1, block);
    f.out(10, 0x0000, 2, block);
    EXPECT_EQ(f.in(8, 0, 3, 2), (std::vector<uint8_t>{1, 1}));
    f.clock.advance_us(256 * 7);
    EXPECT_EQ(f.in(8, 0, 3, 2), (std::vector<uint8_t>{1, 0})) << "the faster chip is done first";
    f.clock.advance_us(256 * 7);
    EXPECT_EQ(f.in(8, 0, 3, 2), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(f.in(6, 0x00FF, 0, 1)[0], 0x5A);
    EXPECT_EQ(f.in(3, 0x80FF, 0, 1)[0], 0x5A);
}

TEST(firmware, erase_is_busy_for_the_chip_erase_time)
{
    firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
    f.configure(1, 0x8000, 0xAAAA, 0xD555);
    std::vector<uint8_t> block(256, 0x00);
    f.out(10, 0x8000, 1, block);
    EXPECT_EQ(f.out(11, 0xAAAA, 1, {}), 0);
    f.clock.advance_us(256 * 14 + 70000 - 1);
    EXPECT_EQ(f.in(8, 0, 1, 1)[0], 1);
    f.clock.advance_us(1);
    EXPECT_EQ(f.in(8, 0, 1, 1)[0], 0);
    EXPECT_EQ(f.in(3, 0x8000, 0, 1)[0], 0xFF);
}

TEST(firmware, flash_id_through_the_configured_addresses)
{
    firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
    f.configure(1, 0x8000, 0xAAAA, 0xD555);
    f.configure(2, 0x0000, 0x02AA, 0x0555);
    EXPECT_EQ(f.in(12, 0, 1, 2), (std::vector<uint8_t>{0xBF, 0xB5}));
    EXPECT_EQ(f.in(12, 0, 2, 2), (std::vector<uint8_t>{0x01, 0xA4}));
    EXPECT_EQ(f.in(3, 0x8000, 0, 1)[0], 0xFF) << "left ID mode";
}

TEST(firmware, page_size_selects_page_writes)
{
    sim_cartridge_setup setup = nrom_flash("W29C020", "AM29F040B");
    firmware_fixture f(setup);
    f.configure(1, 0x8000, 0xAAAA, 0xD555, 128);
    std::vector<uint8_t> block(256);
    for (int i = 0; i < 256; ++i) block[i] = static_cast<uint8_t>(255 - i);
    f.out(10, 0x8000, 1, block);
    f.clock.advance_us(2 * 10000);
    EXPECT_EQ(f.in(8, 0, 1, 1)[0], 0);
    EXPECT_EQ(f.in(3, 0x8000, 0, 256), block);
    // Byte programming on the same chip writes only the first byte of each
    // page load: the page size is what makes it work.
    f.configure(1, 0x8000, 0xAAAA, 0xD555, 0x100);
    std::vector<uint8_t> other(256, 0x42);
    f.out(10, 0x8100, 1, other);
    f.clock.advance_us(1000000);
    EXPECT_NE(f.in(3, 0x8100, 0, 256), other);
}

TEST(firmware, retry_programs_a_failed_byte_once_more)
{
    // The stuck bit reads wrong after both attempts; the retry shows as a
    // second program sequence, i.e. twice the busy time for that byte.
    for (bool retry : {false, true}) {
        firmware_fixture f(nrom_flash("SST39SF010A", "AM29F040B"));
        f.cart.board->prg().chip()->stick_bits(0x0000, 0x01, 0x01);
        std::vector<uint8_t> cfg = {0x00, 0x80, 0xAA, 0xAA, 0x55, 0xD5, 0, 1, static_cast<uint8_t>(retry)};
        f.out(9, 0, 1, cfg);
        std::vector<uint8_t> block(256, 0xFF);
        block[0] = 0x00;
        f.out(10, 0x8000, 1, block);
        EXPECT_EQ(f.cart.board->prg().chip()->busy_until(), retry ? 28u : 14u) << "retry " << retry;
    }
}

} // namespace
