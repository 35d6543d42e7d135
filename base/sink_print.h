// Output for the messages of the image files and of the jobs: through the
// given sink, or to standard output when there is none (a caller outside any
// front, such as a test tool).
#pragma once

#include "base/report.h"

// Formats the whole text first, then hands it to the sink in one print call,
// so that a sink never sees a message in pieces.
void sink_print(const message_sink* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with the arguments already taken.
void sink_vprint(const message_sink* log, const char* format, va_list args);
