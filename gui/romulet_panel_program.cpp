#include "romulet_panel_program.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>

#include "choices.h"
#include "log.h"
#include "romulet_programmer.h"
#include "settings.h"

namespace {

constexpr int own_job = 2;

struct placement {
    const char* name;
    int code;
};
constexpr placement placements[] = {{"full", 3}, {"top", 1}, {"bottom", 2}, {"empty", 0}};

void placement_fill(wxChoice* choice)
{
    choice->Clear();
    for (const placement& p : placements)
        choice->Append(p.name);
    choice->SetSelection(0);
}

}  // namespace

int placement_mode_value(const wxChoice* choice)
{
    int n = choice->GetSelection();
    if (n < 0 || n >= static_cast<int>(sizeof placements / sizeof placements[0]))
        return 0;
    return placements[n].code;
}

romulet_panel_program::romulet_panel_program(wxWindow* parent, const reader_driver* driver, int* job_state,
                                             wxFileConfig& config, wxTextCtrl* log)
    : panel_program(parent), m_driver(driver), m_job_state(job_state), m_log(log)
{
    m_sound_success =
        settings::read_text(config, settings::program_sound_success, settings::default_program_sound_success);
    m_sound_fail = settings::read_text(config, settings::program_sound_fail, settings::default_sound_fail);

    script_list_fill(m_script, {"*.af", "*.ag"}, m_log);

    // The table script's own complaints go to the log.
    const message_sink sink{m_log, log_print, log_vprint};
    flash_device_list(device_name_target{m_cpu_device, m_ppu_device, choice_append}, &sink);

    if (!m_cpu_device->IsEmpty()) {
        choice_select_name(m_cpu_device, settings::read_text(config, settings::program_cpu_device, ""));
        choice_select_name(m_ppu_device, settings::read_text(config, settings::program_ppu_device, ""));
    } else {
        log_print(m_log, "warning: flash device parameter not found\n");
    }

    placement_fill(m_cpu_mode);
    placement_fill(m_ppu_mode);
    Layout();
}

bool romulet_panel_program::Enable(bool enable)
{
    for (wxWindow* w : {static_cast<wxWindow*>(m_script), static_cast<wxWindow*>(m_romimage),
                        static_cast<wxWindow*>(m_compare), static_cast<wxWindow*>(m_cpu_mode),
                        static_cast<wxWindow*>(m_ppu_mode), static_cast<wxWindow*>(m_cpu_device),
                        static_cast<wxWindow*>(m_ppu_device)})
        w->Enable(enable);
    if (enable) {
        *m_job_state = 0;
        m_button->SetLabel("&program");
    } else {
        m_button->SetLabel("cancel");
    }
    m_button->SetFocus();
    return true;
}

void romulet_panel_program::on_button(wxCommandEvent&)
{
    if (*m_job_state == 0) {
        start();
    } else if (*m_job_state == own_job) {
        m_job.cancel();
        Enable(true);
    }
}

bool romulet_panel_program::order_read(program_order* order)
{
    order->script_file = choice_selected_text(m_script);
    order->image_file = m_romimage->GetTextCtrlValue().utf8_string();
    if (order->image_file.empty()) {
        log_print(m_log, "Enter filename to ROM image\n");
        return false;
    }
    order->compare = m_compare->IsChecked();
    order->cpu_mode = placement_mode_value(m_cpu_mode);
    order->ppu_mode = placement_mode_value(m_ppu_mode);
    const message_sink sink{m_log, log_print, log_vprint};
    const std::pair<wxChoice*, flash_device*> sides[] = {{m_cpu_device, &order->cpu_device},
                                                         {m_ppu_device, &order->ppu_device}};
    for (const auto& [choice, device] : sides) {
        std::string name = choice_selected_text(choice);
        if (!flash_device_find(name, device, &sink)) {
            log_print(m_log, "unknown flash memory device %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

void romulet_panel_program::start()
{
    program_order order;
    if (!order_read(&order))
        return;
    Enable(false);
    if (launch(order))
        *m_job_state = own_job;
    else
        Enable(true);
}

bool romulet_panel_program::launch(const program_order& order)
{
    std::shared_ptr<job_link> link = m_job.begin(m_log);
    program_config job;
    job.script_file = order.script_file;
    job.image_file = order.image_file;
    job.compare = order.compare;
    job.cpu.device = order.cpu_device;
    job.cpu.mode = order.cpu_mode;
    job.cpu.image_offset = 0;
    job.ppu.device = order.ppu_device;
    job.ppu.mode = order.ppu_mode;
    job.ppu.image_offset = 0;
    link->gauge_bind(0, m_cpu_gauge, m_cpu_counter, &job.cpu.progress);
    link->gauge_bind(1, m_ppu_gauge, m_ppu_counter, &job.ppu.progress);
    job.log = link->worker_sink();
    job.error_callback = error_raise;
    job.driver = m_driver;
    job.cpu.ops = &m_driver->cpu;
    job.ppu.ops = &m_driver->ppu;
    job.cancel = link->stop_flag();

    auto* thread = new romulet_programmer(link, job, m_sound_success, m_sound_fail, [this]() {
        m_job.ended();
        Enable(true);
    });
    if (!job_thread::start(thread, m_log)) {
        m_job.ended();
        return false;
    }
    return true;
}
