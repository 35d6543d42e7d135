#include "targets.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/cartridge_database.h"
#include "image/nes_image.h"

namespace {

// Formats every message, so that a bad argument list shows up, then drops it.
void quiet_vprint(void* object, const char* format, va_list args)
{
    *static_cast<size_t*>(object) += vformat_text(format, args).size();
}

void quiet_print(void* object, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    quiet_vprint(object, format, args);
    va_end(args);
}

struct quiet_sink {
    size_t printed = 0;
    message_sink sink{&printed, quiet_print, quiet_vprint};
};

// An exact-size copy, so that any read past the end is caught.
uint8_t* exact_copy(const uint8_t* data, size_t size)
{
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    return copy;
}

} // namespace

void fuzz_nes_image(const uint8_t* data, size_t size)
{
    quiet_sink log;
    romimage image{};
    uint8_t* bytes = exact_copy(data, size);
    if (nes_image_parse(&log.sink, bytes, size, &image)) {
        image.prg.name = "Program";
        image.chr.name = "Charcter";
        if (image.prg.size > 0x3FFF) rom_mirror_fix(&log.sink, &image.prg, 0x4000);
        if (image.chr.size != 0) rom_mirror_fix(&log.sink, &image.chr, 0x2000);
        memory_report(&log.sink, &image.prg);
        memory_report(&log.sink, &image.chr);
        romimage_free(&image);
    }
    delete[] bytes;

    if (size == 0) return;
    memory_image m{};
    m.name = "Raw";
    m.size = static_cast<int32_t>(size - 1);
    m.data = size > 1 ? exact_copy(data + 1, size - 1) : nullptr;
    rom_mirror_fix(&log.sink, &m, int32_t{1} << (data[0] % 16));
    memory_report(&log.sink, &m);
    delete[] m.data;
}

void fuzz_cartridge_database(const uint8_t* data, size_t size)
{
    quiet_sink log;
    uint8_t* bytes = exact_copy(data, size);
    cartridge_database db(bytes, size);
    db.build_index();
    delete[] bytes;

    std::vector<uint32_t> crcs = {0, 0xFFFFFFFFu};
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("crc=\""); at != std::string::npos; at = text.find("crc=\"", at + 1))
        crcs.push_back(static_cast<uint32_t>(std::strtoul(text.c_str() + at + 5, nullptr, 16)));
    for (uint32_t crc : crcs) {
        cartridge_entry entry;
        db.find(crc, &entry);
        db.print_cartridge(crc, &log.sink);
    }
}
