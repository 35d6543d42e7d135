// The increase choice of a memory: how many times its board's usual size the
// core script reads (x1, x2, x4), or Auto for the family's largest size. The
// window's choices and the command line's options spell it the same way.
#pragma once

#include <cstdint>
#include <string>

enum class increase_choice : int32_t {
    x1 = 1,
    x2 = 2,
    x4 = 4,
    // The core scripts know Auto by this number.
    automatic = 11,
};

// "x1", "x2", "x4" (also "1", "2", "4") and, when `allow_auto`, "auto" or
// "Auto". False for anything else; *out is then unchanged.
bool increase_parse(const std::string& text, bool allow_auto, increase_choice* out);

// "x1", "x2", "x4" or "auto".
const char* increase_text(increase_choice increase);

// The number the core script's dump and workram_rw calls take.
constexpr int32_t increase_script_value(increase_choice increase)
{
    return static_cast<int32_t>(increase);
}
