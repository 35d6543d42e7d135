// Synthetic cartridges for the simulation tests: every program byte holds
// the number of its 8 KiB bank and every character byte the number of its
// 1 KiB bank, so one read tells which bank a window maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/sim/board_factory.h"
#include "tests/support/test_data.h"

inline std::vector<uint8_t> tagged(uint32_t size, uint32_t unit)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i / unit);
    return bytes;
}

inline sim_cartridge_setup tagged_setup(int mapper, const std::string& variant, uint32_t prg_size,
                                        uint32_t chr_size, int mirroring = 0)
{
    sim_cartridge_setup setup;
    setup.mapper = mapper;
    setup.variant = variant;
    setup.mirroring = mirroring;
    setup.prg = tagged(prg_size, 0x2000);
    setup.chr = tagged(chr_size, 0x400);
    return setup;
}

// Five serial writes of MMC1: bit 0 first.
inline void mmc1_load(sim_board& b, uint16_t address, uint8_t value)
{
    for (int i = 0; i < 5; ++i) b.cpu_write(address, static_cast<uint8_t>((value >> i) & 1));
}
