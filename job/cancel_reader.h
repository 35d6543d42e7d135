// A reader that can be stopped: every operation first looks at a cancel flag
// and, once it is set, reports the failure "cancelled\n" through the error
// callback instead of reaching the reader. With the standard callback that
// ends the job at once, between two transfers, releasing everything on the
// way out.
#pragma once

#include <atomic>

#include "reader/reader.h"

// Opens `inner` and wraps its handle. `cpu` and `ppu` are the bus groups the
// job's memories use (normally &inner->cpu and &inner->ppu); the wrapper's own
// groups dispatch to them. `flag` may be null (never cancelled). Null when
// the inner reader cannot be opened.
reader_handle* cancel_reader_open(const reader_driver* inner, const reader_memory_ops* cpu,
                                  const reader_memory_ops* ppu, const std::atomic<bool>* flag,
                                  error_raise_fn raise, const message_sink* log);

// The wrapper's table. Use it only with handles from cancel_reader_open; its
// `open` opens nothing. `close` closes the inner reader whatever the flag.
extern const reader_driver cancel_reader;

// The text a cancelled operation reports.
extern const char cancel_reader_text[];
