// The command line's side of the reporting records: the job's log goes to
// standard output, one progress display per memory to standard error.
//
// On a terminal each memory gets a live bar (bytes, percent, rate, time
// left), redrawn in place below the log; log text printed while bars are
// shown is put above them. Elsewhere (a pipe, a file) each memory gets
// plain lines: one at every quarter of its transfer.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/progress_text.h"
#include "base/report.h"

enum class progress_style { bars, lines, none };

// Bars when standard error is a terminal, lines otherwise.
progress_style progress_style_auto();

class console {
public:
    explicit console(progress_style style);
    ~console();
    console(const console&) = delete;
    console& operator=(const console&) = delete;

    // The log: standard output, flushed at every call.
    message_sink log();
    // A display for one memory, shown once its range is set. The record
    // stays valid as long as the console.
    progress_control progress(const std::string& title);
    // Draws the bars in their last state and leaves them above whatever is
    // printed next; the next job's displays start below them.
    void finish();
    // Writes a line of the program's own to standard error, below the bars.
    void error_line(const std::string& text);

    // Changes the progress display before the first job starts.
    void set_style(progress_style style) { m_style = style; }
    // Sends the log to standard error, so that standard output carries only
    // what a command prints for programs (--json).
    void set_log_to_stderr() { m_log_stream = stderr; }

    struct meter;

private:
    friend struct console_access;
    void write_log(const std::string& text);
    void changed(meter& m, bool force);
    void draw_locked(bool force);
    void clear_locked();
    std::string render(const meter& m, size_t width) const;

    progress_style m_style;
    std::FILE* m_log_stream = stdout;
    bool m_log_on_terminal;
    std::mutex m_lock;
    std::vector<std::unique_ptr<meter>> m_meters;
    size_t m_first_live = 0;  // meters before this one are finished
    size_t m_drawn_lines = 0; // lines of the block now on screen
    bool m_log_at_line_start = true;
    std::chrono::steady_clock::time_point m_last_draw{};
};
