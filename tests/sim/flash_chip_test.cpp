// The flash chips' command interface: sequences, decoding, timing, faults.
#include <gtest/gtest.h>

#include <ostream>

#include "reader/sim/flash_chip.h"

namespace {

struct chip_fixture {
    sim_clock clock;
    flash_chip chip;
    explicit chip_fixture(const char* name) : chip(*flash_chip_model_find(name), clock) {}

    void unlock(uint8_t command, uint32_t a5555 = 0x5555, uint32_t a2aaa = 0x2AAA)
    {
        chip.write(a5555, 0xAA);
        chip.write(a2aaa, 0x55);
        chip.write(a5555, command);
    }
    void program(uint32_t offset, uint8_t value)
    {
        unlock(0xA0);
        chip.write(offset, value);
        finish();
    }
    void finish()
    {
        if (chip.busy()) clock.now_us = chip.busy_until();
    }
};

TEST(flash_chip, every_model_reports_its_id_through_the_command_sequence)
{
    size_t count = 0;
    const flash_chip_model* models = flash_chip_models(&count);
    ASSERT_GE(count, 9u);
    for (size_t i = 0; i < count; ++i) {
        sim_clock clock;
        flash_chip chip(models[i], clock);
        chip.write(0x5555, 0xAA);
        chip.write(0x2AAA, 0x55);
        chip.write(0x5555, 0x90);
        EXPECT_EQ(chip.read(0x0000), models[i].manufacturer_id) << models[i].name;
        EXPECT_EQ(chip.read(0x0001), models[i].device_id) << models[i].name;
        EXPECT_EQ(chip.read(0x10001), models[i].device_id) << models[i].name << " any sector";
        chip.write(0x5555, 0xAA);
        chip.write(0x2AAA, 0x55);
        chip.write(0x5555, 0xF0);
        EXPECT_EQ(chip.read(0x0001), 0xFF) << models[i].name << " back to the array";
    }
}

TEST(flash_chip, names_ignore_case_and_revision_letters)
{
    EXPECT_STREQ(flash_chip_model_find("am29f040")->name, "AM29F040B");
    EXPECT_STREQ(flash_chip_model_find("sst39sf010")->name, "SST39SF010A");
    EXPECT_STREQ(flash_chip_model_find("W29c020")->name, "W29C020");
    EXPECT_EQ(flash_chip_model_find("AM29F"), nullptr);
}

TEST(flash_chip, byte_program_can_only_clear_bits)
{
    chip_fixture f("SST39SF010A");
    f.program(0x1234, 0xF0);
    EXPECT_EQ(f.chip.read(0x1234), 0xF0);
    f.program(0x1234, 0x3C);
    EXPECT_EQ(f.chip.read(0x1234), 0x30);
    EXPECT_EQ(f.chip.read(0x1235), 0xFF);
    EXPECT_TRUE(f.chip.modified());
}

// Sequences that are not the program command leave the array alone and
// put the chip back in read mode, so the next correct sequence works.
struct sequence_case {
    const char* name;
    const char* chip;
    uint32_t a5555, a2aaa;
    uint8_t second; // the second cycle's data
    bool programs;
};

void PrintTo(const sequence_case& c, std::ostream* os)
{
    *os << c.name;
}

const sequence_case sequences[] = {
    {"jedec_addresses", "SST39SF040", 0x5555, 0x2AAA, 0x55, true},
    {"short_addresses_on_an_a10_decoder", "AM29F040B", 0x555, 0x2AA, 0x55, true},
    {"a10_decoder_ignores_high_bits", "MX29F040", 0x7D555, 0x12AAA, 0x55, true},
    {"short_addresses_on_an_a14_decoder", "SST39SF040", 0x555, 0x2AA, 0x55, false},
    {"a14_decoder_ignores_bits_above", "AT49F040", 0x45555, 0x32AAA, 0x55, true},
    {"wrong_second_byte", "AM29F010", 0x5555, 0x2AAA, 0x54, false},
    {"swapped_addresses", "W49F002", 0x2AAA, 0x5555, 0x55, false},
};

class flash_sequence : public ::testing::TestWithParam<sequence_case> {};

TEST_P(flash_sequence, programs_only_after_the_unlock)
{
    const sequence_case& c = GetParam();
    chip_fixture f(c.chip);
    f.chip.write(c.a5555, 0xAA);
    f.chip.write(c.a2aaa, c.second);
    f.chip.write(c.a5555, 0xA0);
    f.chip.write(0x0100, 0x12);
    f.finish();
    EXPECT_EQ(f.chip.read(0x0100), c.programs ? 0x12 : 0xFF);
    f.program(0x0200, 0x34);
    EXPECT_EQ(f.chip.read(0x0200), 0x34) << "the chip recovered";
}

INSTANTIATE_TEST_SUITE_P(chips, flash_sequence, ::testing::ValuesIn(sequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(flash_chip, chip_erase_and_sector_erase)
{
    // The sixth cycle of a sector erase goes to the sector, not to 5555.
    chip_fixture g("SST39SF010A");
    for (uint32_t a : {0x0000u, 0x0FFFu, 0x1000u, 0x1FFFFu}) g.program(a, 0x00);
    g.unlock(0x80);
    g.chip.write(0x5555, 0xAA);
    g.chip.write(0x2AAA, 0x55);
    g.chip.write(0x0800, 0x30);
    EXPECT_TRUE(g.chip.busy());
    EXPECT_EQ(g.chip.busy_until() - g.clock.now_us, 18000u);
    g.finish();
    EXPECT_EQ(g.chip.read(0x0000), 0xFF);
    EXPECT_EQ(g.chip.read(0x0FFF), 0xFF);
    EXPECT_EQ(g.chip.read(0x1000), 0x00);
    g.unlock(0x80);
    g.unlock(0x10);
    EXPECT_EQ(g.chip.busy_until() - g.clock.now_us, 70000u);
    g.finish();
    EXPECT_EQ(g.chip.read(0x1000), 0xFF);
    EXPECT_EQ(g.chip.read(0x1FFFF), 0xFF);
}

TEST(flash_chip, chip_without_sectors_ignores_a_sector_erase)
{
    chip_fixture f("AT49F040");
    f.program(0x10, 0x00);
    f.unlock(0x80);
    f.chip.write(0x5555, 0xAA);
    f.chip.write(0x2AAA, 0x55);
    f.chip.write(0x0010, 0x30);
    EXPECT_FALSE(f.chip.busy());
    EXPECT_EQ(f.chip.read(0x10), 0x00);
}

TEST(flash_chip, busy_for_the_datasheet_time_with_status_reads)
{
    chip_fixture f("AM29F040B");
    f.unlock(0xA0);
    f.chip.write(0x4000, 0x12);
    EXPECT_TRUE(f.chip.busy());
    // DQ7 is the complement of bit 7 of the data, DQ6 toggles per read.
    uint8_t s1 = f.chip.read(0x4000), s2 = f.chip.read(0x4000);
    EXPECT_EQ(s1 & 0x80, 0x80);
    EXPECT_NE(s1 & 0x40, s2 & 0x40);
    // Commands during the embedded algorithm are ignored.
    f.unlock(0xA0);
    f.chip.write(0x4001, 0x00);
    f.clock.advance_us(6);
    EXPECT_TRUE(f.chip.busy());
    f.clock.advance_us(1);
    EXPECT_FALSE(f.chip.busy());
    EXPECT_EQ(f.chip.read(0x4000), 0x12);
    EXPECT_EQ(f.chip.read(0x4001), 0xFF);
}

TEST(flash_chip, time_scale_zero_finishes_at_once)
{
    sim_clock clock;
    clock.scale = 0;
    flash_chip chip(*flash_chip_model_find("AT49F040"), clock);
    chip.write(0x5555, 0xAA);
    chip.write(0x2AAA, 0x55);
    chip.write(0x5555, 0x80);
    chip.write(0x5555, 0xAA);
    chip.write(0x2AAA, 0x55);
    chip.write(0x5555, 0x10);
    EXPECT_FALSE(chip.busy());
}

TEST(flash_chip, stuck_bit_survives_program_and_erase)
{
    chip_fixture f("SST39SF020A");
    f.chip.stick_bits(0x0300, 0x01, 0x01);
    f.program(0x0300, 0x00);
    EXPECT_EQ(f.chip.read(0x0300), 0x01);
    f.chip.stick_bits(0x0301, 0x80, 0x00);
    f.unlock(0x80);
    f.unlock(0x10);
    f.finish();
    EXPECT_EQ(f.chip.read(0x0301), 0x7F);
}

TEST(flash_chip, page_write_chip_replaces_a_whole_page_without_erase)
{
    chip_fixture f("W29C020");
    // A one-byte load is written when the load window closes; the rest of
    // its page reads erased.
    f.unlock(0xA0);
    f.chip.write(0x0105, 0x00);
    EXPECT_FALSE(f.chip.busy());
    f.clock.advance_us(200);
    EXPECT_TRUE(f.chip.busy());
    f.finish();
    EXPECT_EQ(f.chip.read(0x0105), 0x00);
    f.unlock(0xA0);
    for (uint32_t i = 0; i < 128; ++i) f.chip.write(0x0100 + i, static_cast<uint8_t>(0x80 + i));
    EXPECT_TRUE(f.chip.busy());
    EXPECT_EQ(f.chip.busy_until() - f.clock.now_us, 10000u);
    f.finish();
    EXPECT_EQ(f.chip.read(0x0105), 0x85) << "page write needs no erase";
    EXPECT_EQ(f.chip.read(0x017F), 0xFF);
    EXPECT_EQ(f.chip.read(0x0180), 0xFF);
    EXPECT_EQ(f.chip.read(0x00FF), 0xFF);
}

} // namespace
