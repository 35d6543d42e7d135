// Data that the tests and benchmarks of the jobs, the simulated reader and
// the command line make their cartridges from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Random bytes from a fixed seed, so that no half of a memory repeats the
// other and no block another, and a failing run can be made again.
inline std::vector<uint8_t> random_bytes(size_t size, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(gen());
    return bytes;
}

// A whole iNES file: the 16-byte header (mirroring 1 vertical, 0
// horizontal), program ROM, character ROM (none: character RAM).
inline std::vector<uint8_t> ines_file(int mapper, const std::vector<uint8_t>& prg,
                                      const std::vector<uint8_t>& chr, int mirroring = 1,
                                      bool battery = false)
{
    std::vector<uint8_t> f = {
        'N',
        'E',
        'S',
        0x1A,
        static_cast<uint8_t>(prg.size() / 0x4000),
        static_cast<uint8_t>(chr.size() / 0x2000),
        static_cast<uint8_t>((mirroring & 1) | (battery ? 2 : 0) | (mapper & 0x0F) << 4),
        static_cast<uint8_t>(mapper & 0xF0),
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0};
    f.insert(f.end(), prg.begin(), prg.end());
    f.insert(f.end(), chr.begin(), chr.end());
    return f;
}
