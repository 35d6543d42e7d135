// The dump page: checks its inputs, starts a dump on a worker and cancels it.
#pragma once

#include <memory>
#include <string>

#include "job_thread.h"
#include "panel_dump.h"

class cartridge_database;
class wxFileConfig;
struct reader_driver;

// What the page's inputs ask for, once they have passed the page's checks.
struct dump_order {
    std::string script_file;  // empty when no script is listed
    std::string image_file;
    int mapper = -1;          // -1: none forced
    bool battery = false;
    int cpu_increase = 1;     // 1, 2, 4, or 11 for "Auto"
    int ppu_increase = 1;
};

class romulet_panel_dump : public panel_dump {
public:
    // GUI thread. `settings` is read here only; `job_state` and `log` belong
    // to the main window and outlive the page.
    romulet_panel_dump(wxWindow* parent, const reader_driver* driver, int* job_state, wxFileConfig& settings,
                       wxTextCtrl* log);
    ~romulet_panel_dump() override;

    // true: the idle look (and job_state 0); false: the running look. Never
    // disables the panel or the button.
    bool Enable(bool enable = true) override;

    // Reads and checks the inputs; prints the first fault into the log and
    // returns false.
    bool order_read(dump_order* order);

    const std::string& database_path() const { return m_database_path; }
    const cartridge_database* database() const { return m_database.get(); }
    const std::string& sound_success() const { return m_sound_success; }
    const std::string& sound_fail() const { return m_sound_fail; }

protected:
    void on_change_mapper(wxCommandEvent& event) override;
    void on_button(wxCommandEvent& event) override;

private:
    void start();
    // Hands `order` to a new worker; false when the thread could not start.
    bool launch(const dump_order& order);

    page_job m_job;
    const reader_driver* m_driver;
    int* m_job_state;  // this page's job is 1
    wxTextCtrl* m_log;
    std::string m_sound_success;
    std::string m_sound_fail;
    std::string m_database_path;
    std::unique_ptr<cartridge_database> m_database;  // loaded, or empty
};
