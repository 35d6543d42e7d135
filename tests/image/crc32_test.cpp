#include <cstring>

#include <gtest/gtest.h>

#include "image/nes_image.h"

namespace {

const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(crc32, check_value_of_the_nine_digits)
{
    EXPECT_EQ(crc32(digits, sizeof digits), 0xCBF43926u);
}

TEST(crc32, chaining_at_every_split_equals_the_whole)
{
    for (size_t split = 0; split <= sizeof digits; ++split) {
        uint32_t first = crc32(digits, split);
        EXPECT_EQ(crc32_update(first, digits + split, sizeof digits - split), 0xCBF43926u)
            << "split " << split;
    }
}

TEST(crc32, known_vectors)
{
    struct vector_case {
        const char* text;
        uint32_t crc;
    };
    const vector_case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)), c.crc) << c.text;
}

TEST(crc32, an_empty_range_keeps_the_previous_value_even_without_a_buffer)
{
    EXPECT_EQ(crc32_update(0x12345678u, nullptr, 0), 0x12345678u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
}

} // namespace
