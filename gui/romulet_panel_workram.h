// The work-RAM page: reads a cartridge's work RAM into a file (upper half) or
// writes a file back into it (lower half), each on a worker.
#pragma once

#include <string>

#include "job_thread.h"
#include "panel_workram.h"

class wxFileConfig;
class wxTextCtrl;
struct reader_driver;

// What one half's inputs ask for.
struct workram_order {
    int mode = 1;  // 1 read, 2 write
    std::string script_file;
    std::string image_file;
    int increase = 1;
};

class romulet_panel_workram : public panel_workram {
public:
    romulet_panel_workram(wxWindow* parent, const reader_driver* driver, int* job_state, wxFileConfig& settings,
                          wxTextCtrl* log);

    bool Enable(bool enable = true) override;

    // Reads and checks one half's inputs (mode 1 the read half, 2 the write
    // half); prints the fault and returns false.
    bool order_read(int mode, workram_order* order);

    const std::string& sound_success() const { return m_sound_success; }
    const std::string& sound_fail() const { return m_sound_fail; }

protected:
    void on_read_button(wxCommandEvent& event) override;
    void on_write_button(wxCommandEvent& event) override;

private:
    void click(int mode);
    bool launch(const workram_order& order);

    page_job m_job;
    const reader_driver* m_driver;
    int* m_job_state;  // read running 3, write running 4
    wxTextCtrl* m_log;
    std::string m_sound_success;
    std::string m_sound_fail;
};
