// The standard text outputs of the window: one family for the GUI thread,
// which writes straight into a text control, and one for worker threads,
// which formats on the worker and hands the whole text to the GUI thread
// through the job's link (job_link.h). Formats are printf-style UTF-8.
#pragma once

#include <cstdarg>

class wxChoice;

// GUI thread only. `object` is the wxTextCtrl to append to.
void log_print(void* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log_vprint(void* object, const char* format, va_list args);

// Worker threads only. `object` is the job's job_link; the text is appended
// to that job's log on the GUI thread, whole and in call order, unless the
// link has been cut.
void log_print_locked(void* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log_vprint_locked(void* object, const char* format, va_list args);

// GUI thread: appends `text` (null counts as empty) as a new last item.
// `object` is the wxChoice. Matches the flash device list's append callback.
void choice_append(void* object, const char* text);
