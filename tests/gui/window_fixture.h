// A main window opened in the test's own working directory, with a reader
// table that only names itself (the pages keep it, nothing here runs a job).
#pragma once

#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "app/romulet_frame.h"
#include "gui_test.h"
#include "reader/reader.h"

namespace gui_test {

extern const reader_driver named_dummy; // name "dummy", no operations
extern const reader_driver named_usb;   // name "zelko", no operations

class window_test : public workdir_test {
protected:
    void TearDown() override
    {
        close();
        workdir_test::TearDown();
    }
    romulet_frame* open(const reader_driver* driver = &named_dummy)
    {
        frame = new romulet_frame(nullptr, driver);
        frame->Show();
        pump_for(50);
        return frame;
    }
    // Closes the window as the user does and lets the toolkit destroy it.
    void close()
    {
        if (!frame) return;
        frame->Close(true);
        frame = nullptr;
        pump_until([]() { return wxTopLevelWindows.IsEmpty(); }, 5000);
    }
    std::string log() const { return text_of(frame->m_log); }

    romulet_frame* frame = nullptr;
};

} // namespace gui_test
