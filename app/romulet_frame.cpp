#include "romulet_frame.h"

#include <algorithm>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "gui/ask.h"
#include "gui/choices.h"
#include "gui/job_thread.h"
#include "gui/log.h"
#include "gui/romulet_panel_dump.h"
#include "gui/romulet_panel_program.h"
#include "gui/romulet_panel_version.h"
#include "gui/romulet_panel_workram.h"
#include "gui/settings.h"
#include "job/script_host.h"
#include "reader/reader.h"

#include "assets/romulet_icon.xpm"

const char* const dummy_reader_note =
    "dummy reader in use: no cartridge is read or written, every job works on made-up data\n";

romulet_frame::romulet_frame(wxWindow* parent, const reader_driver* driver) : frame_main(parent)
{
    m_config_path = wxGetCwd().utf8_string() + "/" + settings::file_name;
    std::unique_ptr<wxFileConfig> config = settings::open(m_config_path);

    script_reports_full(settings::read_text(*config, settings::script_report, "") == "full");

    if (driver && driver->name && std::strcmp(driver->name, "dummy") == 0)
        log_print(m_log, "%s", dummy_reader_note);

    Move(settings::read_int(*config, settings::position_x, settings::default_position),
         settings::read_int(*config, settings::position_y, settings::default_position));
    const bool size_stored = config->HasEntry(settings::size_x) || config->HasEntry(settings::size_y);
    SetSize(settings::read_int(*config, settings::size_x, settings::default_width),
            settings::read_int(*config, settings::size_y, settings::default_height));

    m_dump_page = new romulet_panel_dump(m_notebook, driver, &job_state, *config, m_log);
    m_notebook->AddPage(m_dump_page, "dump", false);
    m_program_page = new romulet_panel_program(m_notebook, driver, &job_state, *config, m_log);
    m_notebook->AddPage(m_program_page, "program", false);
    m_workram_page = new romulet_panel_workram(m_notebook, driver, &job_state, *config, m_log);
    m_notebook->AddPage(m_workram_page, "workram", false);
    m_version_page = new romulet_panel_version(m_notebook);
    m_version_page->fill();
    m_notebook->AddPage(m_version_page, "version", false);

    SetIcon(wxIcon(romulet_icon_xpm));
    Bind(wxEVT_CLOSE_WINDOW, &romulet_frame::on_close, this);

    Layout();
    // Under GTK3 the pages need more room than the classic default size; a
    // window that was never sized by the user opens large enough to show
    // every page whole. The toolkit knows the real sizes only once the
    // widgets are on screen, so look again then.
    if (!size_stored) {
        fit_to_pages();
        CallAfter(&romulet_frame::fit_to_pages);
    }
}

namespace {

void best_sizes_forget(wxWindow* window)
{
    window->InvalidateBestSize();
    for (wxWindow* child : window->GetChildren())
        best_sizes_forget(child);
}

}  // namespace

void romulet_frame::fit_to_pages()
{
    best_sizes_forget(this);
    wxSize best = GetBestSize();
    wxSize now = GetSize();
    if (best.x > now.x || best.y > now.y)
        SetSize(std::max(best.x, now.x), std::max(best.y, now.y));
    Layout();
}

void romulet_frame::on_close(wxCloseEvent& event)
{
    // Closing stops the running job; a flash job stopped part-way leaves the
    // chips half written, so that one is asked about.
    if (event.CanVeto() && job_state.running() == running_job::flash_program &&
        !ask_yes_no(this, "A flash program job is running. Stop it and close? The flash chips are left partly "
                          "programmed.")) {
        event.Veto();
        return;
    }
    event.Skip();
}

romulet_frame::~romulet_frame()
{
    // No worker may report into the pages once they go.
    page_job::abandon_all();

    std::unique_ptr<wxFileConfig> config = settings::open(m_config_path);
    wxPoint pos = GetPosition();
    wxSize size = GetSize();
    settings::write_int(*config, settings::position_x, pos.x);
    settings::write_int(*config, settings::position_y, pos.y);
    settings::write_int(*config, settings::size_x, size.x);
    settings::write_int(*config, settings::size_y, size.y);
    settings::write_text(*config, settings::program_cpu_device, choice_selected_text(m_program_page->m_cpu_device));
    settings::write_text(*config, settings::program_ppu_device, choice_selected_text(m_program_page->m_ppu_device));
    settings::write_int(*config, settings::program_compare, m_program_page->m_compare->IsChecked() ? 1 : 0);
    config->Flush();
}
