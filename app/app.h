// The application object: picks the reader for the whole run and opens the
// main window.
#pragma once

#include <wx/app.h>

struct reader_driver;
class romulet_frame;

// The reader of a run: the dummy reader when the program got any argument,
// whatever it says, the USB reader otherwise.
const reader_driver* reader_for_arguments(int argc);

class MyApp : public wxApp {
public:
    bool OnInit() override;

    romulet_frame* m_frame = nullptr;
};
