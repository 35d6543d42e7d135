// Small layout helpers shared by the page layouts.
#pragma once

#include <wx/font.h>

// The fixed-pitch font of the counter labels: teletype family at the normal
// font's point size.
wxFont counter_font();

// The text a counter label shows before the first report.
constexpr const char* counter_initial_text = "0x000000/0x000000";
