// Checks against the real data kept beside the repository: the cartridge
// database export and freely licensed test ROMs. Skipped on a clone without it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "image/cartridge_database.h"
#include "image/nes_image.h"
#include "tests/support/captured_log.h"

namespace {

const std::string database_path = std::string(ROMULET_SHARED_DIR) + "/data/cartdb/NesCarts (2010-02-08).xml";
const std::string roms_path = std::string(ROMULET_SHARED_DIR) + "/data/roms/";

struct real_lookup {
    uint32_t crc;
    const char* name;
    const char* region;
    const char* catalog;
    const char* revision;
};

// Read off the file itself: the first entry, a revision, two CRCs that
// several titles share (the last title in the file names them), and a
// Japanese altname.
const real_lookup real_lookups[] = {
    {0xBA58ED29, "神宮館’８９電脳九星占い", "Japan", "IPC-J1-01", "(none)"},
    {0x44D21F83, "１０ヤードファイト", "Japan", "IF-02", "1.1"},
    {0x171251E3, "1942", "USA", "NES-NF-USA", "(none)"},
    {0xBF700470, "Addams Family, The", "Spain", "NES-6Z-ESP", "(none)"},
    {0x18B249E5, "Barbie", "USA", "NES-8V-USA", "A"},
};

TEST(shared_data, real_database_lookups)
{
    if (!std::filesystem::exists(database_path))
        GTEST_SKIP() << "no database at " << database_path;
    cartridge_database db(database_path.c_str());
    ASSERT_TRUE(db.build_index()) << db.load_error();
    EXPECT_EQ(db.size(), 1931u) << "distinct cartridge CRCs in the export";
    for (const auto& c : real_lookups) {
        cartridge_entry e;
        ASSERT_TRUE(db.find(c.crc, &e)) << std::hex << c.crc;
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.region, c.region);
        EXPECT_EQ(e.catalog, c.catalog);
        EXPECT_EQ(e.revision, c.revision);
    }
    captured_log log;
    db.print_cartridge(0x44D21F83, log.get());
    EXPECT_EQ(log.text, "name:１０ヤードファイト\nregion:Japan catalog:IF-02 revision:1.1\n");

    // A program ROM's own CRC (level 5 in the export) names nothing.
    cartridge_entry e;
    EXPECT_FALSE(db.find(0xD3D248C9, &e));
}

struct real_rom {
    const char* file;
    int32_t prg_size;
    int32_t chr_size;
    int32_t mapper;
    int32_t mirroring;
    uint32_t rom_crc;
    uint32_t file_crc;
};

const real_rom real_roms[] = {
    {"dpcmletterbox.nes", 0x4000, 0x2000, 0, 1, 0xBF28D94D, 0xDD355682},
    {"vaus-test.nes", 0x4000, 0x2000, 0, 0, 0xD317278E, 0x588BB994},
    {"M0_P32K_C8K_V.nes", 0x8000, 0x2000, 0, 1, 0xBC1A6132, 0xF594F819},
    {"M0_P32K_CR8K_V.nes", 0x8000, 0, 0, 1, 0x92A89812, 0x2BA90559},
    {"M1_P128K_C32K_S8K.nes", 0x20000, 0x8000, 1, 0, 0x0CF1874F, 0xE9C138EC},
    {"M2_P128K_CR8K_V.nes", 0x20000, 0, 2, 1, 0x74C88541, 0x2C2D3D24},
    {"M3_P32K_C32K_H.nes", 0x8000, 0x8000, 3, 0, 0x60617B67, 0x8C311227},
    {"M4_P256K_C256K.nes", 0x40000, 0x40000, 4, 0, 0x0B15ADE4, 0x54E1AEB6},
    {"M7_P128K.nes", 0x20000, 0, 7, 0, 0x7682283D, 0xEDC12B33},
};

TEST(shared_data, real_roms_load_with_their_sizes_mapper_mirroring_and_crc)
{
    if (!std::filesystem::exists(roms_path))
        GTEST_SKIP() << "no ROMs at " << roms_path;
    for (const auto& r : real_roms) {
        SCOPED_TRACE(r.file);
        const std::string file = roms_path + r.file;
        romimage image{};
        captured_log log;
        ASSERT_TRUE(nes_image_load(log.get(), file.c_str(), &image)) << log.text;
        EXPECT_EQ(image.prg.size, r.prg_size);
        EXPECT_EQ(image.chr.size, r.chr_size);
        EXPECT_EQ(image.mapper, r.mapper);
        EXPECT_EQ(image.mirroring, static_cast<nes_mirroring>(r.mirroring));
        uint32_t crc = crc32(image.prg.data, static_cast<size_t>(image.prg.size));
        if (image.chr.size != 0)
            crc = crc32_update(crc, image.chr.data, static_cast<size_t>(image.chr.size));
        EXPECT_EQ(crc, r.rom_crc);
        romimage_free(&image);

        size_t length;
        uint8_t* whole = file_load(file.c_str(), &length);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(crc32(whole, length), r.file_crc);
        delete[] whole;
    }
}

}  // namespace
