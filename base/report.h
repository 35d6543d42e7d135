// The three reporting contracts that every job, native and driver writes
// through: text output, one gauge per memory, and the failure that ends a job.
// They are plain records of function pointers plus the object they act on, so
// that the window, the command line and the tests can each bind their own.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>

// printf-style text output. Callers always pass `object` back as the first
// argument. Each call appends one whole piece of text; implementations never
// split it. Formats are UTF-8, `%s` takes a UTF-8 `const char*`.
struct message_sink {
    void* object;
    void (*print)(void* object, const char* format, ...);
    void (*vprint)(void* object, const char* format, va_list args);
};

// One gauge with an optional counter label, showing one memory's transfer.
// `gauge` and `label` are opaque to the core; a front decides what they are.
// `label` may be null. The counter text reads "0x%06x/0x%06x", or
// "skip             " when the range is 1 (a range of 0 is stored as 1).
struct progress_control {
    void* gauge;
    void* label;
    void (*range_set)(void* gauge, int count);
    void (*value_set)(void* gauge, void* label, int value);
    void (*value_add)(void* gauge, void* label, int delta);
    void (*label_print)(void* label, const char* format, ...);
};

// A progress record that shows nothing: for small internal reads, compares
// and the connection check.
extern const progress_control null_progress;

// The job failure callback: called with a text that must outlive the failure
// handling; it does not return. The standard one throws `reader_failure`.
using error_raise_fn = void (*)(const char* text);

// What the standard `error_raise` throws. The worker that runs a job catches
// it, prints `text` and plays the failure sound. The text is copied so that a
// driver may release its own buffer afterwards.
struct reader_failure : std::runtime_error {
    explicit reader_failure(const std::string& text) : std::runtime_error(text) {}
};

// The standard error callback: throws reader_failure(text).
[[noreturn]] void error_raise(const char* text);

// Counter text of a gauge: "skip             " for a range of 1 (or 0), else
// "0x%06x/0x%06x" with value and range. Shared by every front's value_set.
std::string progress_counter_text(int value, int range);

// Formats printf-style into a std::string (used by every sink implementation).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat_text(const char* format, va_list args);
