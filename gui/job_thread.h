// The worker thread of one job, and the page's hold on it.
//
// A job_thread is a detached wxThread: it deletes itself when its job has
// ended. It first waits for any earlier worker that was cancelled but is
// still unwinding (so two jobs never share the reader), then runs the job's
// body, which reports only through the job's link. When the body returns and
// the link has not been cut, the end actions (the sound for the outcome, then
// the page given back) are queued to the GUI thread after everything the job
// printed. A cut link (cancel, window closing) means no end action at all.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "job/job_runner.h"
#include "job_link.h"
#include "sound.h"

class job_thread : public wxThread {
public:
    // Runs on the worker. Reports through `link` only and returns how the
    // job ended; the body prints a reader failure's text itself. The outcome
    // picks the sound (job_outcome_sound).
    using body_fn = std::function<job_result(job_link& link)>;
    // The last end action, on the GUI thread, with the job's result.
    using give_back_fn = std::function<void(const job_result& result)>;

    // GUI thread.
    job_thread(std::shared_ptr<job_link> link, body_fn body, const std::string& sound_success,
               const std::string& sound_fail, give_back_fn give_back);

    // GUI thread: Create and Run. On failure prints "thread creating error"
    // or "thread running error" into `log` and returns false; the object is
    // then already deleted.
    static bool start(job_thread* thread, wxTextCtrl* log);

protected:
    ExitCode Entry() override;

private:
    std::shared_ptr<job_link> m_link;
    std::vector<std::shared_ptr<job_link>> m_wait_for; // earlier workers still unwinding
    body_fn m_body;
    sound_clip m_sound_success;
    sound_clip m_sound_fail;
    give_back_fn m_give_back;
};

// A page's hold on its running job. GUI thread only.
class page_job {
public:
    // A new link for the job about to start.
    std::shared_ptr<job_link> begin(wxTextCtrl* log);
    // Cuts the running job's link and asks its worker to stop; returns at
    // once. The worker unwinds on its own and touches the window no more.
    void cancel();
    // The job's end action is running, or the job never started: nothing
    // more of it may reach the window.
    void ended();

    // Every worker of the process that has not finished yet, running or
    // cancelled: the next worker waits for these before it starts.
    static std::vector<std::shared_ptr<job_link>> unfinished();
    // Cancels every job of every page and waits until each worker has let go
    // of the window (used when the window closes); no end action runs after.
    static void abandon_all();

private:
    std::shared_ptr<job_link> m_link;
};
