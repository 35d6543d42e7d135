#include "romulet_panel_workram.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>

#include "choices.h"
#include "log.h"
#include "romulet_dumper.h"
#include "settings.h"

namespace {

constexpr int read_job = 3;
constexpr int write_job = 4;

int job_of_mode(int mode)
{
    return mode == 1 ? read_job : write_job;
}

}  // namespace

romulet_panel_workram::romulet_panel_workram(wxWindow* parent, const reader_driver* driver, int* job_state,
                                             wxFileConfig& config, wxTextCtrl* log)
    : panel_workram(parent), m_driver(driver), m_job_state(job_state), m_log(log)
{
    m_sound_success =
        settings::read_text(config, settings::workram_sound_success, settings::default_sound_success);
    m_sound_fail = settings::read_text(config, settings::workram_sound_fail, settings::default_sound_fail);
    script_list_fill(m_read_script, {"*.ae", "*.ag"}, m_log);
    script_list_fill(m_write_script, {"*.ae", "*.ag"}, m_log);
    increase_choice_fill(m_read_increase);
    increase_choice_fill(m_write_increase);
    Layout();
}

bool romulet_panel_workram::Enable(bool enable)
{
    for (wxWindow* w : {static_cast<wxWindow*>(m_read_script), static_cast<wxWindow*>(m_read_image),
                        static_cast<wxWindow*>(m_write_script), static_cast<wxWindow*>(m_write_image)})
        w->Enable(enable);
    if (enable) {
        if (*m_job_state == read_job) {
            m_read_button->SetLabel("&read");
            m_read_button->SetFocus();
            m_write_button->Enable(true);
        } else if (*m_job_state == write_job) {
            m_write_button->SetLabel("&write");
            m_write_button->SetFocus();
            m_read_button->Enable(true);
        }
        *m_job_state = 0;
    } else {
        if (*m_job_state == read_job) {
            m_read_button->SetLabel("&cancel");
            m_write_button->Enable(false);
        } else if (*m_job_state == write_job) {
            m_write_button->SetLabel("&cancel");
            m_read_button->Enable(false);
        }
    }
    return true;
}

void romulet_panel_workram::on_read_button(wxCommandEvent&)
{
    click(1);
}

void romulet_panel_workram::on_write_button(wxCommandEvent&)
{
    click(2);
}

bool romulet_panel_workram::order_read(int mode, workram_order* order)
{
    const bool read = mode == 1;
    order->mode = mode;
    order->increase = increase_choice_value(read ? m_read_increase : m_write_increase);
    order->script_file = choice_selected_text(read ? m_read_script : m_write_script);
    order->image_file = (read ? m_read_image : m_write_image)->GetTextCtrlValue().utf8_string();
    if (order->image_file.empty()) {
        log_print(m_log, "Enter filename to ROM image\n");
        return false;
    }
    return true;
}

void romulet_panel_workram::click(int mode)
{
    if (*m_job_state == job_of_mode(mode)) {
        m_job.cancel();
        Enable(true);
        return;
    }
    if (*m_job_state != 0)
        return;
    workram_order order;
    if (!order_read(mode, &order))
        return;
    if (!launch(order))
        return;
    *m_job_state = job_of_mode(mode);
    Enable(false);
}

bool romulet_panel_workram::launch(const workram_order& order)
{
    const bool read = order.mode == 1;
    std::shared_ptr<job_link> link = m_job.begin(m_log);
    dump_config job;
    job.mode = order.mode;
    job.script_file = order.script_file;
    job.image_file = order.image_file;
    job.cpu.increase = order.increase;
    link->gauge_bind(0, read ? m_read_gauge : m_write_gauge, nullptr, &job.cpu.progress);
    job.log = link->worker_sink();
    job.error_callback = error_raise;
    job.crc = 0;
    job.driver = m_driver;
    job.cpu.ops = &m_driver->cpu;
    job.ppu.ops = &m_driver->ppu;
    job.cancel = link->stop_flag();

    auto* thread = new romulet_dumper(link, job, nullptr, m_sound_success, m_sound_fail, [this]() {
        m_job.ended();
        Enable(true);
    });
    if (!job_thread::start(thread, m_log)) {
        m_job.ended();
        return false;
    }
    return true;
}
