// The bridge between one running job and the window.
//
// A worker thread must never call a widget, so everything a job reports is
// formatted on the worker and handed to the GUI thread, which applies it to
// the widgets. One `job_link` serves one job: the page creates it on the GUI
// thread, the worker and every queued hand-over hold it through a shared_ptr,
// so it outlives all of them.
//
// Hand-overs travel through the application's own queue of pending calls
// (wxTheApp->CallAfter), one FIFO for all of them, so a job's last log line is
// on screen before its end actions run.
//
// Cutting the link (cancel, window closing; GUI thread) is final: from then on
// nothing the job reports or queued reaches a widget, and no end action runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "reader/report.h"

class wxGauge;
class wxStaticText;
class wxTextCtrl;

class job_link : public std::enable_shared_from_this<job_link> {
public:
    // One gauge with its optional counter label. The worker keeps the range
    // and position itself (`range`, `value`), so `value_add` never asks the
    // widget; the GUI thread takes only the newest state, at most one queued
    // update per gauge at a time, so a fast transfer cannot flood the queue.
    struct gauge_slot {
        job_link* link = nullptr;
        wxGauge* gauge = nullptr;      // touched on the GUI thread only
        wxStaticText* label = nullptr;  // may be null; GUI thread only

        // Worker side only.
        int range = 1;
        int value = 0;

        // Newest state for the GUI thread; guarded by `mutex`.
        std::mutex mutex;
        bool gauge_dirty = false;
        int shown_range = 1;
        int shown_value = 0;
        bool label_dirty = false;
        std::string label_text;
        bool queued = false;  // an apply is in the queue
    };

    enum { gauge_slots = 2 };

    // GUI thread. `log` receives the job's text.
    static std::shared_ptr<job_link> create(wxTextCtrl* log);

    job_link(const job_link&) = delete;
    job_link& operator=(const job_link&) = delete;

    // GUI thread, before the job starts: binds slot `index` to a gauge and an
    // optional label and fills `progress` with the standard worker functions.
    void gauge_bind(int index, wxGauge* gauge, wxStaticText* label, progress_control* progress);

    // The job's text output for a worker: formats nothing itself, the
    // log_*_locked functions do (log.h).
    message_sink worker_sink();

    // Worker: appends one whole piece of text to the log, after everything
    // appended before it.
    void log_append(std::string text);
    // Worker: gauge updates (the standard progress functions call these).
    void gauge_range(gauge_slot* slot, int count);
    void gauge_value(gauge_slot* slot, bool with_label, int value);
    void gauge_label(gauge_slot* slot, std::string text);

    // Worker: queues `action` to run on the GUI thread, unless the link is
    // cut by then. Gauge updates queued before it have been shown.
    void post(std::function<void()> action);
    // Worker: as post, and the log shows everything printed before this
    // call when `action` runs. For the end actions of a job.
    void post_end(std::function<void()> action);

    // Any thread. True once the link is cut.
    bool cut() const { return m_cut.load(); }
    // GUI thread: cuts the link for good.
    void cut_now() { m_cut.store(true); }

    // The job's cooperative stop flag, shared with the job record; set on
    // the GUI thread by request_stop, read by the job on the worker.
    std::shared_ptr<std::atomic<bool>> stop_flag() const { return m_stop; }
    void request_stop() { m_stop->store(true); }

    // Worker, as its very last act: the worker no longer uses anything of
    // the window.
    void worker_finished();
    // GUI thread: blocks until worker_finished has been called. Returns at
    // once when no worker was ever started (`worker_started` not called).
    void wait_finished();
    void worker_started();
    bool finished() const;

private:
    explicit job_link(wxTextCtrl* log);
    void log_flush();
    void log_drain();
    void gauge_apply(gauge_slot* slot);

    wxTextCtrl* m_log;  // GUI thread only
    gauge_slot m_slots[gauge_slots];

    std::atomic<bool> m_cut{false};
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);

    // Text waiting for the GUI thread, one piece per print, so a flush can
    // stop between two prints and never splits one.
    std::mutex m_log_mutex;  // protects m_log_pending and m_log_queued
    std::deque<std::string> m_log_pending;
    bool m_log_queued = false;

    mutable std::mutex m_done_mutex;  // protects m_started and m_done
    std::condition_variable m_done_changed;
    bool m_started = false;
    bool m_done = false;
};
