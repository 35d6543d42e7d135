#include "job_page.h"

job_page::job_page(job_turn* turn, const reader_driver* driver, wxTextCtrl* log)
    : m_turn(turn), m_driver(driver), m_log(log)
{
}

void job_page::button_click(running_job job)
{
    if (m_turn->idle()) {
        job_start(job);
    } else if (m_turn->running() == job) {
        m_job.cancel();
        give_back();
    }
}

bool job_page::job_launch(running_job job, const worker_make& make)
{
    std::shared_ptr<job_link> link = m_job.begin(m_log);
    job_thread* thread = make(link, [this]() {
        m_job.ended();
        give_back();
    });
    if (!thread || !job_thread::start(thread, m_log)) {
        m_job.ended();
        return false;
    }
    m_turn->set(job);
    show_running(true);
    return true;
}

void job_page::give_back()
{
    show_running(false);
    m_turn->set(running_job::none);
}
