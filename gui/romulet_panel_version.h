// The version page: what the program is and which build, script engine and
// toolkit it runs on. Filled once, right after it is created.
#pragma once

#include "panel_version.h"

class romulet_panel_version : public panel_version {
public:
    explicit romulet_panel_version(wxWindow* parent);
    ~romulet_panel_version() override;

    // GUI thread, once: the build line, the engine's banner, the toolkit's
    // name, version and copyright into the info box; the picture and its
    // tooltip (the release name).
    void fill();
};

// The release name shown as the picture's tooltip.
const char* release_name();
