#include "romulet_panel_dump.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>

#include "choices.h"
#include "decimal.h"
#include "image/cartridge_database.h"
#include "log.h"
#include "romulet_dumper.h"
#include "settings.h"

namespace {

constexpr int own_job = 1;

}  // namespace

romulet_panel_dump::romulet_panel_dump(wxWindow* parent, const reader_driver* driver, int* job_state,
                                       wxFileConfig& config, wxTextCtrl* log)
    : panel_dump(parent), m_driver(driver), m_job_state(job_state), m_log(log)
{
    m_database_path = settings::read_text(config, settings::dump_database, settings::default_database);
    if (wxFileName::FileExists(wxString::FromUTF8(m_database_path))) {
        m_database = std::make_unique<cartridge_database>(m_database_path.c_str());
        // A file that is there but unusable would otherwise name no
        // cartridge without a word.
        if (!m_database->loaded())
            log_print(m_log, "cartridge database %s not loaded: %s\n", m_database_path.c_str(),
                      m_database->load_error().c_str());
        m_database->build_index();
    } else {
        log_print(m_log, "m_database not found\n");
        m_database = std::make_unique<cartridge_database>();
    }

    m_sound_success = settings::read_text(config, settings::dump_sound_success, settings::default_sound_success);
    m_sound_fail = settings::read_text(config, settings::dump_sound_fail, settings::default_sound_fail);

    script_list_fill(m_script, {"*.ad", "*.ae", "*.af", "*.ag"}, m_log);
    increase_choice_fill(m_cpu_increase);
    m_cpu_increase->Append("Auto");
    m_cpu_increase->SetSelection(3);
    increase_choice_fill(m_ppu_increase);
    Layout();
}

romulet_panel_dump::~romulet_panel_dump() = default;

bool romulet_panel_dump::Enable(bool enable)
{
    for (wxWindow* w : {static_cast<wxWindow*>(m_script), static_cast<wxWindow*>(m_romimage),
                        static_cast<wxWindow*>(m_battery), static_cast<wxWindow*>(m_change_mapper),
                        static_cast<wxWindow*>(m_cpu_increase), static_cast<wxWindow*>(m_ppu_increase)})
        w->Enable(enable);
    if (enable) {
        *m_job_state = 0;
        m_button->SetLabel("&dump");
        m_mapper->Enable(m_change_mapper->IsChecked());
    } else {
        m_button->SetLabel("cancel");
        m_mapper->Enable(false);
    }
    m_button->SetFocus();
    return true;
}

void romulet_panel_dump::on_change_mapper(wxCommandEvent&)
{
    m_mapper->Enable(m_change_mapper->IsChecked());
}

void romulet_panel_dump::on_button(wxCommandEvent&)
{
    if (*m_job_state == 0) {
        start();
    } else if (*m_job_state == own_job) {
        m_job.cancel();
        Enable(true);
    }
}

bool romulet_panel_dump::order_read(dump_order* order)
{
    order->battery = m_battery->IsChecked();
    order->cpu_increase = increase_choice_value(m_cpu_increase);
    order->ppu_increase = increase_choice_value(m_ppu_increase);
    order->script_file = choice_selected_text(m_script);
    order->mapper = -1;
    if (m_change_mapper->IsChecked() && !decimal_parse(m_mapper->GetValue().utf8_string(), &order->mapper)) {
        log_print(m_log, "bad mapper number\n");
        return false;
    }
    order->image_file = m_romimage->GetTextCtrlValue().utf8_string();
    if (order->image_file.empty()) {
        log_print(m_log, "Enter filename to ROM image\n");
        return false;
    }
    return true;
}

void romulet_panel_dump::start()
{
    dump_order order;
    if (!order_read(&order))
        return;
    Enable(false);
    if (launch(order))
        *m_job_state = own_job;
    else
        Enable(true);  // nothing runs: the button must not read "cancel"
}

bool romulet_panel_dump::launch(const dump_order& order)
{
    std::shared_ptr<job_link> link = m_job.begin(m_log);
    dump_config job;
    job.mode = 0;
    job.script_file = order.script_file;
    job.image_file = order.image_file;
    job.mapper = order.mapper;
    job.battery = order.battery;
    job.cpu.increase = order.cpu_increase;
    job.ppu.increase = order.ppu_increase;
    link->gauge_bind(0, m_cpu_gauge, m_cpu_counter, &job.cpu.progress);
    link->gauge_bind(1, m_ppu_gauge, m_ppu_counter, &job.ppu.progress);
    job.log = link->worker_sink();
    job.error_callback = error_raise;
    job.driver = m_driver;
    job.cpu.ops = &m_driver->cpu;
    job.ppu.ops = &m_driver->ppu;
    job.cancel = link->stop_flag();

    auto* thread = new romulet_dumper(link, job, m_database.get(), m_sound_success, m_sound_fail, [this]() {
        m_job.ended();
        Enable(true);
    });
    if (!job_thread::start(thread, m_log)) {
        m_job.ended();
        return false;
    }
    return true;
}
