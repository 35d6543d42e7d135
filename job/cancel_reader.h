// A reader that can be stopped: every operation first looks at a cancel flag
// and, once it is set, reports the failure "cancelled\n" through the error
// callback instead of reaching the reader. With the standard callback that
// ends the job at once, between two transfers, releasing everything on the
// way out.
#pragma once

#include <atomic>

#include "job_record.h"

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

// A job's hold on its reader through the wrapper: `cpu_ops` and `ppu_ops`
// are the job's bus groups (null means the driver's own). open() opens
// the driver behind the cancel flag, lets the drivers' own waits watch the
// flag too, stores the handle in the record and points the record's groups at
// the wrapper's. close(), and the destructor on every other way out, undo all
// of that: the stop watch ended, the reader closed, the handle cleared and the
// groups given back. Neither initialises the reader nor prints anything.
class cancel_reader_session {
public:
    cancel_reader_session(job_record& job, const reader_memory_ops*& cpu_ops,
                          const reader_memory_ops*& ppu_ops);
    ~cancel_reader_session() { close(); }
    cancel_reader_session(const cancel_reader_session&) = delete;
    cancel_reader_session& operator=(const cancel_reader_session&) = delete;

    // False when no reader could be opened; the record is then unchanged.
    bool open();
    void close();

private:
    job_record& m_job;
    const reader_memory_ops*& m_cpu_ops;
    const reader_memory_ops*& m_ppu_ops;
    // The record's groups before open(), given back by close().
    const reader_memory_ops* m_cpu_given;
    const reader_memory_ops* m_ppu_given;
    bool m_open = false;
};
