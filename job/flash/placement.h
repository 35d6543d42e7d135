// Where an image's data goes in a flash chip larger than the image: the
// choice of each side of the program job, spelled the same on the window
// and on the command line.
#pragma once

#include <cstdint>
#include <string>

enum class flash_placement : int32_t {
    empty = 0, // nothing programmed on this side
    top = 1,
    bottom = 2,
    full = 3, // the image repeated over the whole chip
};

// The choices in the order the window lists them, the default first.
constexpr flash_placement flash_placements[] = {flash_placement::full, flash_placement::top,
                                                flash_placement::bottom, flash_placement::empty};

// "full", "top", "bottom" or "empty". False for anything else; *out is then
// unchanged.
bool placement_parse(const std::string& text, flash_placement* out);
const char* placement_text(flash_placement placement);

// The number the core script's testrun and program calls take.
constexpr int32_t placement_script_value(flash_placement placement)
{
    return static_cast<int32_t>(placement);
}
