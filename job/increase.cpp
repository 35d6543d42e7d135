#include "increase.h"

bool increase_parse(const std::string& text, bool allow_auto, increase_choice* out)
{
    if (text == "x1" || text == "1")
        *out = increase_choice::x1;
    else if (text == "x2" || text == "2")
        *out = increase_choice::x2;
    else if (text == "x4" || text == "4")
        *out = increase_choice::x4;
    else if (allow_auto && (text == "auto" || text == "Auto"))
        *out = increase_choice::automatic;
    else
        return false;
    return true;
}

const char* increase_text(increase_choice increase)
{
    switch (increase) {
    case increase_choice::x1:
        return "x1";
    case increase_choice::x2:
        return "x2";
    case increase_choice::x4:
        return "x4";
    case increase_choice::automatic:
        return "auto";
    }
    return "?";
}
