// Every input that ever broke an image parser stays in regressions/ and is
// replayed here in every build, sanitizers included.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "targets.h"

namespace {

void replay_folder(const char* name, void (*target)(const uint8_t*, size_t))
{
    const std::filesystem::path folder = std::filesystem::path(ROMULET_IMAGE_REGRESSIONS) / name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target(bytes.data(), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << "no inputs in " << folder;
}

TEST(image_fuzz_regressions, nes_image)
{
    replay_folder("nes_image", fuzz_nes_image);
}

TEST(image_fuzz_regressions, cartridge_database)
{
    replay_folder("cartridge_database", fuzz_cartridge_database);
}

} // namespace
