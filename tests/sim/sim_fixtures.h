// Synthetic cartridges for the simulation tests: every program byte holds
// the number of its 8 KiB bank and every character byte the number of its
// 1 KiB bank, so one read tells which bank a window maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/sim/board_factory.h"

inline std::vector<uint8_t> tagged(uint32_t size, uint32_t unit) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i / unit);
    return bytes;
}

inline sim_cartridge_setup tagged_setup(int mapper, const std::string& variant, uint32_t prg_size, uint32_t chr_size,
                                      int mirroring = 0) {
    sim_cartridge_setup setup;
    setup.mapper = mapper;
    setup.variant = variant;
    setup.mirroring = mirroring;
    setup.prg = tagged(prg_size, 0x2000);
    setup.chr = tagged(chr_size, 0x400);
    return setup;
}

// A whole iNES file: header, program, character.
inline std::vector<uint8_t> ines_file(int mapper, const std::vector<uint8_t>& prg, const std::vector<uint8_t>& chr,
                                      int mirroring, bool battery) {
    std::vector<uint8_t> f = {'N', 'E', 'S', 0x1A, static_cast<uint8_t>(prg.size() / 0x4000),
                              static_cast<uint8_t>(chr.size() / 0x2000),
                              static_cast<uint8_t>((mirroring & 1) | (battery ? 2 : 0) | (mapper & 0x0F) << 4),
                              static_cast<uint8_t>(mapper & 0xF0), 0, 0, 0, 0, 0, 0, 0, 0};
    f.insert(f.end(), prg.begin(), prg.end());
    f.insert(f.end(), chr.begin(), chr.end());
    return f;
}

// Five serial writes of MMC1: bit 0 first.
inline void mmc1_load(sim_board& b, uint16_t address, uint8_t value) {
    for (int i = 0; i < 5; ++i) b.cpu_write(address, static_cast<uint8_t>((value >> i) & 1));
}
