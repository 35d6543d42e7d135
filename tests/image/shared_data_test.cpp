// Checks against the real data kept beside the repository: the cartridge
// database export and freely licensed test ROMs. Skipped on a clone without it.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
// several regions' listings of one title share (the last one in the file
// names them, each region is listed once), and a Japanese altname.
const real_lookup real_lookups[] = {
    {0xBA58ED29, "神宮館’８９電脳九星占い", "Japan", "IPC-J1-01", "(none)"},
    {0x44D21F83, "１０ヤードファイト", "Japan", "IF-02", "1.1"},
    {0x171251E3, "1942", "Japan, USA", "NES-NF-USA", "(none)"},
    {0xBF700470, "Addams Family, The", "France, Scandinavia, Spain", "NES-6Z-ESP", "(none)"},
    {0x18B249E5, "Barbie", "USA", "NES-8V-USA", "A"},
};

TEST(shared_data, real_database_lookups)
{
    if (!std::filesystem::exists(database_path)) GTEST_SKIP() << "no database at " << database_path;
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
    EXPECT_EQ(
        log.text,
        "name:１０ヤードファイト\nregion:Japan catalog:IF-02 revision:1.1\nboard:IREM-NROM-128 mapper:0\n");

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
    if (!std::filesystem::exists(roms_path)) GTEST_SKIP() << "no ROMs at " << roms_path;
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
        if (image.chr.size != 0) crc = crc32_update(crc, image.chr.data, static_cast<size_t>(image.chr.size));
        EXPECT_EQ(crc, r.rom_crc);
        romimage_free(&image);

        size_t length;
        uint8_t* whole = file_load(file.c_str(), &length);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(crc32(whole, length), r.file_crc);
        delete[] whole;
    }
}

} // namespace

namespace {

// Sets the last 4 bytes of `bytes` so that crc32_update(start, bytes) is
// `target`: the CRC of the tail is affine in those 32 bits, so one column
// per bit and an elimination over GF(2) find them.
void force_crc(std::vector<uint8_t>& bytes, uint32_t start, uint32_t target)
{
    const size_t at = bytes.size() - 4;
    const uint32_t prefix = crc32_update(start, bytes.data(), at);
    auto with = [&](uint32_t x) {
        uint8_t tail[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                           static_cast<uint8_t>(x >> 16), static_cast<uint8_t>(x >> 24)};
        return crc32_update(prefix, tail, 4);
    };
    const uint32_t base = with(0);
    uint32_t column[32], pick[32];
    for (int i = 0; i < 32; ++i) {
        column[i] = with(1u << i) ^ base;
        pick[i] = 1u << i;
    }
    // Gauss-Jordan: each row ends as one bit of the CRC and the tail bits
    // that make it.
    int pivot[32] = {};
    int rows = 0;
    for (int bit = 31, row = 0; bit >= 0; --bit) {
        int p = row;
        while (p < 32 && !(column[p] >> bit & 1)) ++p;
        if (p == 32) continue;
        std::swap(column[p], column[row]);
        std::swap(pick[p], pick[row]);
        for (int r = 0; r < 32; ++r)
            if (r != row && (column[r] >> bit & 1)) {
                column[r] ^= column[row];
                pick[r] ^= pick[row];
            }
        pivot[row++] = bit;
        rows = row;
    }
    const uint32_t want = target ^ base;
    uint32_t x = 0;
    for (int r = 0; r < rows; ++r)
        if (want >> pivot[r] & 1) x ^= pick[r];
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

std::vector<uint8_t> noise(size_t size, uint32_t seed)
{
    std::vector<uint8_t> v(size);
    for (uint8_t& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

} // namespace

// Images made to match real entries of the export: the whole cartridge, its
// program chip alone, its character chip alone, or nothing.
TEST(shared_data, chips_are_matched_one_by_one_when_the_cartridge_is_unknown)
{
    if (!std::filesystem::exists(database_path)) GTEST_SKIP() << "no database at " << database_path;
    cartridge_database db(database_path.c_str());
    ASSERT_TRUE(db.build_index()) << db.load_error();
    // 10-Yard Fight (Irem NROM-128): 16 KiB program, 8 KiB character ROM.
    const uint32_t whole = 0x836C4FA7, prg_crc = 0xD3D248C9, chr_crc = 0x9C124A53;
    enum class forced { whole, program, character, nothing };
    const struct {
        forced what;
        const char* said; // null: nothing said
    } cases[] = {
        {forced::whole, nullptr},
        {forced::program,
         "program ROM matches １０ヤードファイト (IREM-NROM-128); character ROM does not: the "
         "database has 8 KiB crc32 0x9c124a53; read 8 KiB crc32 0x"},
        // Both revisions share the character chip; the later one (1.1) is named.
        {forced::character,
         "character ROM matches １０ヤードファイト (IREM-NROM-128); program ROM does not: the "
         "database has 16 KiB crc32 0xb7e8deca; read 16 KiB crc32 0x"},
        {forced::nothing, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> prg = noise(0x4000, 1), chr = noise(0x2000, 2);
        if (c.what == forced::program) force_crc(prg, 0, prg_crc);
        if (c.what == forced::character) force_crc(chr, 0, chr_crc);
        if (c.what == forced::whole) force_crc(chr, crc32(prg.data(), prg.size()), whole);
        cartridge_chips chips{0x4000, crc32(prg.data(), prg.size()), 0x2000, crc32(chr.data(), chr.size()),
                              0};
        const uint32_t crc = crc32_update(chips.prg_crc, chr.data(), chr.size());
        cartridge_entry entry;
        EXPECT_EQ(db.find(crc, &entry), c.what == forced::whole) << static_cast<int>(c.what);
        captured_log log;
        if (c.what == forced::whole) {
            db.print_cartridge(crc, log.get());
            EXPECT_NE(log.text.find("board:IREM-NROM-128 mapper:0\n"), std::string::npos) << log.text;
            continue;
        }
        db.print_chip_match(chips, log.get());
        if (!c.said)
            EXPECT_EQ(log.text, "");
        else
            EXPECT_EQ(log.text.rfind(c.said, 0), 0u) << log.text;
    }

    // A cartridge found whose mapper is not the image's: the board script
    // did not fit the board.
    cartridge_entry entry;
    ASSERT_TRUE(db.find(whole, &entry));
    captured_log log;
    db.print_mapper_mismatch(entry, 4, log.get());
    EXPECT_EQ(log.text,
              "the database has mapper 0 for IREM-NROM-128; the image has mapper 4: a board script for "
              "IREM-NROM-128 fits this cartridge\n");
}
