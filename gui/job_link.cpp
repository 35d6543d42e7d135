#include "job_link.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "log.h"
#include "progress.h"

std::shared_ptr<job_link> job_link::create(wxTextCtrl* log)
{
    return std::shared_ptr<job_link>(new job_link(log));
}

job_link::job_link(wxTextCtrl* log) : m_log(log)
{
    for (gauge_slot& s : m_slots)
        s.link = this;
}

void job_link::gauge_bind(int index, wxGauge* gauge, wxStaticText* label, progress_control* progress)
{
    gauge_slot& s = m_slots[index];
    s.gauge = gauge;
    s.label = label;
    progress->gauge = &s;
    progress->label = label ? &s : nullptr;
    progress_control_init(progress);
}

message_sink job_link::worker_sink()
{
    return message_sink{this, log_print_locked, log_vprint_locked};
}

void job_link::post(std::function<void()> action)
{
    if (cut() || !wxTheApp)
        return;
    std::shared_ptr<job_link> self = shared_from_this();
    wxTheApp->CallAfter([self, action = std::move(action)]() {
        if (!self->cut())
            action();
    });
}

void job_link::post_end(std::function<void()> action)
{
    post([this, action = std::move(action)]() {
        log_drain();
        action();
    });
}

// GUI thread: appends everything pending at once.
void job_link::log_drain()
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_log_mutex);
        for (const std::string& piece : m_log_pending)
            text += piece;
        m_log_pending.clear();
    }
    if (m_log && !text.empty())
        m_log->AppendText(wxString::FromUTF8(text.data(), text.size()));
}

void job_link::log_append(std::string text)
{
    if (text.empty() || cut())
        return;
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(m_log_mutex);
        m_log_pending.push_back(std::move(text));
        if (!m_log_queued)
            queue = m_log_queued = true;
    }
    if (queue)
        post([this]() { log_flush(); });
}

// GUI thread: appends what is pending, whole prints only, at most about
// `flush_budget` bytes per pass so that a flood of text cannot hold the
// window up; the rest follows in the next pass, after anything queued
// meanwhile (the order of the log itself never changes).
void job_link::log_flush()
{
    constexpr size_t flush_budget = 32 * 1024;
    std::string text;
    bool more;
    {
        std::lock_guard<std::mutex> lock(m_log_mutex);
        while (!m_log_pending.empty() && (text.empty() || text.size() + m_log_pending.front().size() <= flush_budget)) {
            text += m_log_pending.front();
            m_log_pending.pop_front();
        }
        more = !m_log_pending.empty();
        m_log_queued = more;
    }
    if (m_log && !text.empty())
        m_log->AppendText(wxString::FromUTF8(text.data(), text.size()));
    if (more)
        post([this]() { log_flush(); });
}

void job_link::gauge_range(gauge_slot* slot, int count)
{
    slot->range = count > 0 ? count : 1;
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->shown_range = slot->range;
        slot->gauge_dirty = true;
        if (!slot->queued)
            queue = slot->queued = true;
    }
    if (queue)
        post([this, slot]() { gauge_apply(slot); });
}

void job_link::gauge_value(gauge_slot* slot, bool with_label, int value)
{
    slot->value = value;
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->shown_range = slot->range;
        slot->shown_value = value;
        slot->gauge_dirty = true;
        if (with_label) {
            slot->label_text = progress_counter_text(value, slot->range);
            slot->label_dirty = true;
        }
        if (!slot->queued)
            queue = slot->queued = true;
    }
    if (queue)
        post([this, slot]() { gauge_apply(slot); });
}

void job_link::gauge_label(gauge_slot* slot, std::string text)
{
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->label_text = std::move(text);
        slot->label_dirty = true;
        if (!slot->queued)
            queue = slot->queued = true;
    }
    if (queue)
        post([this, slot]() { gauge_apply(slot); });
}

// GUI thread: shows the newest state of one gauge.
void job_link::gauge_apply(gauge_slot* slot)
{
    bool gauge_dirty, label_dirty;
    int range, value;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->queued = false;
        gauge_dirty = slot->gauge_dirty;
        label_dirty = slot->label_dirty;
        slot->gauge_dirty = slot->label_dirty = false;
        range = slot->shown_range;
        value = slot->shown_value;
        text.swap(slot->label_text);
    }
    if (gauge_dirty && slot->gauge) {
        if (slot->gauge->GetRange() != range)
            slot->gauge->SetRange(range);
        // A position above the range shows a full bar; the label keeps the
        // true numbers.
        int shown = std::clamp(value, 0, range);
        if (slot->gauge->GetValue() != shown)
            slot->gauge->SetValue(shown);
    }
    if (label_dirty && slot->label) {
        wxString label = wxString::FromUTF8(text.data(), text.size());
        if (slot->label->GetLabel() != label)
            slot->label->SetLabel(label);
    }
}

void job_link::worker_started()
{
    std::lock_guard<std::mutex> lock(m_done_mutex);
    m_started = true;
}

void job_link::worker_finished()
{
    std::lock_guard<std::mutex> lock(m_done_mutex);
    m_done = true;
    m_done_changed.notify_all();
}

void job_link::wait_finished()
{
    std::unique_lock<std::mutex> lock(m_done_mutex);
    m_done_changed.wait(lock, [this]() { return !m_started || m_done; });
}

bool job_link::finished() const
{
    std::lock_guard<std::mutex> lock(m_done_mutex);
    return !m_started || m_done;
}
