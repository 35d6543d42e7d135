// Small layout helpers shared by the page layouts.
#pragma once

#include <wx/font.h>

class wxSizer;
class wxWindow;

// `window` in a sizer at least `width` pixels wide, and wider whenever the
// window's own content needs more: a label or a choice filled later is never
// cut to fit the number. Add the returned sizer where the window would go.
wxSizer* min_width(wxWindow* window, int width);

// The fixed-pitch font of the counter labels: teletype family at the normal
// font's point size.
wxFont counter_font();

// The pickers' filters: the job's own files first, then everything.
constexpr const char* nes_wildcard = "NES images (*.nes)|*.nes|All files (*)|*";
constexpr const char* ram_wildcard = "RAM images (*.sav)|*.sav|All files (*)|*";

// The text a counter label shows before the first report.
constexpr const char* counter_initial_text = "";

class wxStaticText;
// A counter label in the counter font, wide enough for its longest text, so
// that a changing count never moves the controls beside it.
wxStaticText* counter_new(wxWindow* parent);
