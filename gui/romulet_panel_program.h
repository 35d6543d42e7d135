// The program page: writes an NES image into a flash cartridge on a worker.
#pragma once

#include <string>

#include "job/flash/flash_device.h"
#include "job/flash/placement.h"
#include "job_page.h"
#include "panel_program.h"

class wxFileConfig;
class wxTextCtrl;
struct reader_driver;

// What the page's inputs ask for, once they have passed the page's checks.
struct program_order {
    std::string script_file;
    std::string image_file;
    bool compare = false;
    flash_device cpu_device; // looked up in the flash device table
    bool cpu_auto = false;   // "auto": the job takes the device of the chip's ID
    bool ppu_auto = false;
    flash_placement cpu_mode = flash_placement::empty;
    flash_device ppu_device;
    flash_placement ppu_mode = flash_placement::empty;
};

// The placement a mode choice's selection names; empty for no selection.
flash_placement placement_mode_value(const wxChoice* choice);

class romulet_panel_program : public panel_program, public job_page {
public:
    romulet_panel_program(wxWindow* parent, const reader_driver* driver, job_turn* turn,
                          wxFileConfig& settings, wxTextCtrl* log);

    // Never disables the button.
    void show_running(bool running) override;

    // Reads and checks the inputs; prints the first fault and returns false.
    bool order_read(program_order* order);

protected:
    void on_button(wxCommandEvent& event) override;

private:
    void job_start(running_job job) override;
};
