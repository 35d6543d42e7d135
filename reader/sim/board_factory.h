// Builds a simulated cartridge board from an image's contents.
//
// The mapper number and an optional variant pick one row of the factory's
// board table; variants name the exact board where one mapper number covers
// boards that differ (MMC1's SNROM, SUROM, SKROM, SLROM, SGROM, SOROM, SXROM;
// UxROM's UNROM, UOROM; MMC3's TKROM, TLROM, TSROM, TNROM, TGROM). Without a
// variant the board is chosen from the image: MMC1 with character RAM is
// SUROM above 256 KiB of program memory and SNROM otherwise, with character
// ROM SKROM; MMC3 gets 8 KiB of work RAM. A flash chip named for a bus
// replaces that bus's ROM.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash_chip.h"
#include "sim_board.h"

struct sim_cartridge_setup {
    int mapper = 0;
    std::string variant;      // empty: chosen from the image
    int mirroring = 0;        // 1 vertical, 0 horizontal
    bool battery = false;     // the image's battery flag
    int submapper = -1;       // an NES 2.0 image's submapper; -1 none
    std::vector<uint8_t> prg; // program ROM, or the program flash's contents
    std::vector<uint8_t> chr; // empty: character RAM (unless chr_flash)
    const flash_chip_model* prg_flash = nullptr;
    const flash_chip_model* chr_flash = nullptr;
    std::vector<uint8_t> wram; // initial work RAM (shorter: zero-filled)
};

struct sim_board_build {
    std::unique_ptr<sim_board> board;
    bool battery = false; // work RAM is battery-backed (kept in a file)
};

// Null board and `error` set when the mapper, the variant or the memories do
// not fit together.
sim_board_build sim_board_create(const sim_cartridge_setup& setup, const sim_clock& clock,
                                 std::string* error);

// The memories, mapper, mirroring and battery flag of an NES image loaded
// with nes_image_load (variant and flash chips left empty). The loader does
// not read the header's battery bit: set `battery` when the board has one.
struct romimage;
sim_cartridge_setup sim_cartridge_setup_from(const romimage& image);

// The mapper numbers that have a simulated board, ascending.
std::vector<int> sim_board_mappers();
// The variant names a mapper accepts, in table order (every mapper has at
// least its board's own name; empty for a mapper without a board).
std::vector<std::string> sim_board_variants(int mapper);
