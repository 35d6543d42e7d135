#include "placement.h"

bool placement_parse(const std::string& text, flash_placement* out)
{
    for (flash_placement p : flash_placements)
        if (text == placement_text(p)) {
            *out = p;
            return true;
        }
    return false;
}

const char* placement_text(flash_placement placement)
{
    switch (placement) {
    case flash_placement::empty:
        return "empty";
    case flash_placement::top:
        return "top";
    case flash_placement::bottom:
        return "bottom";
    case flash_placement::full:
        return "full";
    }
    return "?";
}
