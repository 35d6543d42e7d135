// Random request streams against the reader firmware on every board, with
// flash chips on both buses: no request may read or write outside the
// cartridge's memories, whatever its fields say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/sim/board_factory.h"
#include "reader/sim/sim_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    static const std::vector<int> mappers = sim_board_mappers();
    size_t count = 0;
    const flash_chip_model* chips = flash_chip_models(&count);
    sim_cartridge_setup setup;
    setup.mapper = mappers[data[0] % mappers.size()];
    std::vector<std::string> variants = sim_board_variants(setup.mapper);
    variants.push_back("");
    setup.variant = variants[(data[0] >> 4) % variants.size()];
    setup.prg_flash = data[1] & 1 ? &chips[(data[1] >> 1) % count] : nullptr;
    setup.chr_flash = data[1] & 0x80 ? &chips[(data[1] >> 3) % count] : nullptr;
    if (!setup.prg_flash) setup.prg.assign(0x20000, 0x11);
    if (!setup.chr_flash && (data[1] & 0x40)) setup.chr.assign(0x8000, 0x22);
    sim_clock clock;
    clock.scale = data[1] & 0x20 ? 0 : 1;
    std::string error;
    sim_board_build built = sim_board_create(setup, clock, &error);
    if (!built.board) return 0;
    sim_firmware fw(built.board.get(), clock, 0x5A);

    // Each request: type, code, value (2), index, size; then `size` bytes
    // of OUT data, as far as the input goes.
    std::vector<uint8_t> buffer(260);
    for (size_t at = 2; at + 6 <= size;) {
        int type = data[at] & 1 ? 0xC0 : 0x40;
        int request = data[at + 1] % 16;
        int value = data[at + 2] | data[at + 3] << 8;
        int index = data[at + 4] % 4;
        int length = data[at + 5] + (data[at] & 2 ? 1 : 0);
        at += 6;
        for (int i = 0; i < length && at < size; ++i) buffer[i] = data[at++];
        fw.control(type, request, value, index, buffer.data(), length);
        clock.advance_us(static_cast<uint64_t>(data[at - 1]) * 100);
    }
    return 0;
}
