// Output for this module's messages: through the given sink, or to standard
// output when there is none (a caller outside any job, such as a test tool).
#pragma once

#include "reader/report.h"

// Formats the whole text first, then hands it to the sink in one print call,
// so that a sink never sees a message in pieces.
void sink_print(const message_sink* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
