// What the dump, program and work-RAM pages share: one job at a time across
// the window, the start button that starts or cancels, and the hand-over of
// a job to its worker.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "job_thread.h"

class wxTextCtrl;
struct reader_driver;

// The job the window runs; at most one at a time across all pages.
enum class running_job { none, dump, flash_program, workram_read, workram_write };

// The window's record of the running job. The main window owns it; every
// page holds a pointer for its whole life. GUI thread only.
class job_turn {
public:
    running_job running() const { return m_running; }
    bool idle() const { return m_running == running_job::none; }
    void set(running_job job) { m_running = job; }

private:
    running_job m_running = running_job::none;
};

// A page that starts jobs. It keeps the reader, the log, the page's two end
// sounds and its hold on the running worker. GUI thread only.
class job_page {
public:
    job_page(job_turn* turn, const reader_driver* driver, wxTextCtrl* log);
    virtual ~job_page() = default;

    job_page(const job_page&) = delete;
    job_page& operator=(const job_page&) = delete;

    // Switches the page between its running look (true) and its idle look
    // (false). Called with true right after the job `turn` names has
    // started, and with false while `turn` still names the job that ended.
    virtual void show_running(bool running) = 0;

    const std::string& sound_success() const { return m_sound_success; }
    const std::string& sound_fail() const { return m_sound_fail; }

protected:
    // Makes the worker of a job: `link` carries its reports, `give_back` is
    // its last end action. Returns null when the job must not start.
    using worker_make = std::function<job_thread*(std::shared_ptr<job_link> link, std::function<void()> give_back)>;

    // A start button's click for `job`: starts it when no job runs (through
    // job_start), cancels it when it is the one running, and does nothing
    // while another job runs.
    void button_click(running_job job);
    // Reads the page's inputs for `job` and hands it to job_launch; prints
    // the first fault into the log and starts nothing.
    virtual void job_start(running_job job) = 0;
    // Starts the worker that `make` builds; on success `job` is the running
    // job and the page shows its running look. False when nothing runs.
    bool job_launch(running_job job, const worker_make& make);

    running_job running() const { return m_turn->running(); }

    job_turn* m_turn;
    const reader_driver* m_driver;
    wxTextCtrl* m_log;
    std::string m_sound_success;
    std::string m_sound_fail;

private:
    // The job ended or was cancelled: the idle look, and no job runs.
    void give_back();

    page_job m_job;
};
