#include "board_factory.h"

#include <cctype>

#include "image/nes_image.h"

#include "boards/board_axrom.h"
#include "boards/board_bnrom.h"
#include "boards/board_cnrom.h"
#include "boards/board_color_dreams.h"
#include "boards/board_gxrom.h"
#include "boards/board_mmc1.h"
#include "boards/board_mmc2.h"
#include "boards/board_mmc3.h"
#include "boards/board_nrom.h"
#include "boards/board_uxrom.h"

namespace {

enum class chr_need { any, ram, rom };

// What a variant adds to the board class: its memories.
struct variant_row {
    int mapper;
    const char* name;
    chr_need chr;
    uint32_t wram_size;
    bool battery_board;  // the board always carries a battery
};

const variant_row variant_rows[] = {
    {1, "SNROM", chr_need::ram, 0x2000, true},
    {1, "SUROM", chr_need::ram, 0x2000, true},
    {1, "SKROM", chr_need::rom, 0x2000, true},
    {1, "SLROM", chr_need::rom, 0, false},
    {1, "SGROM", chr_need::ram, 0, false},
    {1, "SOROM", chr_need::ram, 0x4000, true},
    {1, "SXROM", chr_need::ram, 0x8000, true},
    {2, "UNROM", chr_need::any, 0, false},
    {2, "UOROM", chr_need::any, 0, false},
    {4, "TKROM", chr_need::rom, 0x2000, true},
    {4, "TLROM", chr_need::rom, 0, false},
    {4, "TSROM", chr_need::rom, 0x2000, false},
    {4, "TNROM", chr_need::ram, 0x2000, true},
    {4, "TGROM", chr_need::ram, 0, false},
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const variant_row* find_variant(int mapper, const std::string& name) {
    for (const variant_row& v : variant_rows)
        if (v.mapper == mapper && name == v.name) return &v;
    return nullptr;
}

// The variant an image implies when none is named.
std::string default_variant(const sim_cartridge_setup& setup) {
    bool chr_ram = setup.chr.empty() && !setup.chr_flash;
    uint32_t prg = setup.prg_flash ? setup.prg_flash->capacity : static_cast<uint32_t>(setup.prg.size());
    if (setup.mapper == 1) return chr_ram ? (prg > 0x40000 ? "SUROM" : "SNROM") : "SKROM";
    return "";
}

std::unique_ptr<sim_board> make_board(int mapper, const std::string& variant) {
    static const mmc1_variant snrom{"SNROM", true, false, -1, 0};
    static const mmc1_variant surom{"SUROM", false, true, -1, 0};
    static const mmc1_variant skrom{"SKROM", false, false, -1, 0};
    static const mmc1_variant slrom{"SLROM", false, false, -1, 0};
    static const mmc1_variant sgrom{"SGROM", false, false, -1, 0};
    static const mmc1_variant sorom{"SOROM", false, false, 3, 1};
    static const mmc1_variant sxrom{"SXROM", false, true, 2, 3};
    switch (mapper) {
    case 0: return std::make_unique<board_nrom>();
    case 1: {
        const mmc1_variant& v = variant == "SNROM"   ? snrom
                                : variant == "SUROM" ? surom
                                : variant == "SLROM" ? slrom
                                : variant == "SGROM" ? sgrom
                                : variant == "SOROM" ? sorom
                                : variant == "SXROM" ? sxrom
                                                     : skrom;
        return std::make_unique<board_mmc1>(v);
    }
    case 2:
        if (variant == "UNROM") return std::make_unique<board_uxrom>("UNROM", 0x07);
        if (variant == "UOROM") return std::make_unique<board_uxrom>("UOROM", 0x0F);
        return std::make_unique<board_uxrom>("UxROM", 0xFF);
    case 3: return std::make_unique<board_cnrom>();
    case 4: {
        static const char* const names[] = {"TKROM", "TLROM", "TSROM", "TNROM", "TGROM"};
        for (const char* n : names)
            if (variant == n) return std::make_unique<board_mmc3>(n);
        return std::make_unique<board_mmc3>("TxROM");
    }
    case 7: return std::make_unique<board_axrom>();
    case 9: return std::make_unique<board_mmc2>();
    case 10: return std::make_unique<board_mmc4>();
    case 11: return std::make_unique<board_color_dreams>();
    case 34: return std::make_unique<board_bnrom>();
    case 66: return std::make_unique<board_gxrom>();
    default: return nullptr;
    }
}

// Work RAM of the boards whose mapper number alone implies it.
uint32_t mapper_wram(int mapper) { return mapper == 4 || mapper == 10 ? 0x2000 : 0; }

}  // namespace

sim_cartridge_setup sim_cartridge_setup_from(const romimage& image) {
    sim_cartridge_setup setup;
    setup.mapper = image.mapper;
    setup.mirroring = image.mirroring;
    setup.battery = image.battery == 1 || image.wram.size != 0;
    if (image.prg.data && image.prg.size > 0) setup.prg.assign(image.prg.data, image.prg.data + image.prg.size);
    if (image.chr.data && image.chr.size > 0) setup.chr.assign(image.chr.data, image.chr.data + image.chr.size);
    return setup;
}

std::vector<int> sim_board_mappers() {
    std::vector<int> out;
    for (int m = 0; m < 256; ++m)
        if (make_board(m, "")) out.push_back(m);
    return out;
}

std::vector<std::string> sim_board_variants(int mapper) {
    std::vector<std::string> names;
    for (const variant_row& v : variant_rows)
        if (v.mapper == mapper) names.push_back(v.name);
    return names;
}

sim_board_build sim_board_create(const sim_cartridge_setup& setup, const sim_clock& clock, std::string* error) {
    sim_board_build out;
    std::string variant = upper(setup.variant);
    if (variant.empty()) variant = default_variant(setup);
    std::unique_ptr<sim_board> board = make_board(setup.mapper, variant);
    if (!board) {
        *error = "no simulated board for mapper " + std::to_string(setup.mapper);
        return out;
    }
    const variant_row* row = variant.empty() ? nullptr : find_variant(setup.mapper, variant);
    if (!variant.empty() && !row && upper(board->name()) != variant) {
        *error = "mapper " + std::to_string(setup.mapper) + " has no board " + setup.variant;
        return out;
    }
    bool chr_ram = setup.chr.empty() && !setup.chr_flash;
    if (row && row->chr == chr_need::ram && !chr_ram) {
        *error = std::string("board ") + row->name + " has character RAM, not character ROM or flash";
        return out;
    }
    if (row && row->chr == chr_need::rom && chr_ram) {
        *error = std::string("board ") + row->name + " needs character ROM or flash";
        return out;
    }
    if (setup.prg_flash && setup.prg.size() > setup.prg_flash->capacity) {
        *error = std::string("program memory larger than the ") + setup.prg_flash->name;
        return out;
    }
    if (setup.chr_flash && setup.chr.size() > setup.chr_flash->capacity) {
        *error = std::string("character memory larger than the ") + setup.chr_flash->name;
        return out;
    }
    if (!setup.prg_flash && setup.prg.empty()) {
        *error = "the image has no program memory";
        return out;
    }

    sim_memory prg = setup.prg_flash ? sim_memory::make_flash(*setup.prg_flash, clock, setup.prg)
                                    : sim_memory::make_rom(setup.prg);
    sim_memory chr = setup.chr_flash ? sim_memory::make_flash(*setup.chr_flash, clock, setup.chr)
                     : chr_ram      ? sim_memory::make_ram(0x2000)
                                    : sim_memory::make_rom(setup.chr);
    uint32_t wram_size = row ? row->wram_size : mapper_wram(setup.mapper);
    sim_memory wram = sim_memory::make_ram(wram_size);
    for (size_t i = 0; i < setup.wram.size() && i < wram_size; ++i) wram.bytes()[i] = setup.wram[i];

    out.battery = wram_size != 0 && (setup.battery || (row && row->battery_board && !setup.variant.empty()));
    board->install(std::move(prg), std::move(chr), std::move(wram), setup.mirroring);
    out.board = std::move(board);
    return out;
}
