// Makes the demo cartridge of the README's first command: an NROM-128 image
// (16 KiB program ROM, 8 KiB character ROM, mapper 0, vertical mirroring)
// made of our own bytes, and a one-entry cartridge database naming it.
//
//   romulet-make-demo OUT.nes OUT.xml
//
// The program ROM starts with a title string, holds a loop that does
// nothing at $C020 with the three vectors pointing at it, and is filled with
// a counting pattern that never repeats inside 16 KiB, so a dump keeps all
// of it. The character ROM holds 512 tiles of stripes whose width follows
// the tile number.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/nes_image.h"
#include "image/safe_file.h"

namespace {

constexpr size_t prg_size = 0x4000;
constexpr size_t chr_size = 0x2000;
const char title[] = "romulet demo cartridge";

std::vector<uint8_t> program_rom()
{
    std::vector<uint8_t> prg(prg_size);
    for (size_t i = 0; i < prg_size; ++i) prg[i] = static_cast<uint8_t>(i ^ (i >> 8) * 3);
    std::memcpy(prg.data(), title, sizeof title);
    // $C020: sei; cld; loop: jmp loop
    const uint8_t code[] = {0x78, 0xD8, 0x4C, 0x22, 0xC0};
    std::memcpy(prg.data() + 0x20, code, sizeof code);
    const uint8_t vectors[] = {0x22, 0xC0, 0x20, 0xC0, 0x22, 0xC0}; // NMI, reset, IRQ
    std::memcpy(prg.data() + prg_size - 6, vectors, sizeof vectors);
    return prg;
}

std::vector<uint8_t> character_rom()
{
    std::vector<uint8_t> chr(chr_size);
    for (size_t tile = 0; tile < chr_size / 16; ++tile)
        for (size_t row = 0; row < 8; ++row) {
            chr[tile * 16 + row] = static_cast<uint8_t>(0xFF >> (tile % 8) ^ (row * (tile / 8)));
            chr[tile * 16 + 8 + row] = static_cast<uint8_t>(tile);
        }
    return chr;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (safe_file_write(path.c_str(), bytes.data(), bytes.size(), &error)) return true;
    std::fprintf(stderr, "romulet-make-demo: %s\n", error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: romulet-make-demo OUT.nes OUT.xml\n");
        return 1;
    }
    std::vector<uint8_t> prg = program_rom();
    std::vector<uint8_t> chr = character_rom();
    std::vector<uint8_t> image = {
        'N', 'E', 'S', 0x1A, prg_size / 0x4000, chr_size / 0x2000, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    image.insert(image.end(), prg.begin(), prg.end());
    image.insert(image.end(), chr.begin(), chr.end());

    uint32_t crc = crc32_update(crc32(prg.data(), prg.size()), chr.data(), chr.size());
    char entry[256];
    std::snprintf(entry, sizeof entry, "    <cartridge crc=\"%08X\" revision=\"1\"/>\n",
                  static_cast<unsigned>(crc));
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!-- The cartridges romulet's samples are made of. -->\n"
                                  "<database>\n"
                                  "  <game name=\"") +
                      title + "\" region=\"World\" catalog=\"ROMULET-DEMO\">\n" + entry +
                      "  </game>\n</database>\n";
    if (!write(argv[1], image) || !write(argv[2], std::vector<uint8_t>(xml.begin(), xml.end()))) return 1;
    return 0;
}
