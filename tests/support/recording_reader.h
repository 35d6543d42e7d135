// What the fake readers of the job tests share: the calls they record in
// order, their opens and closes, an open that can be made to fail, the
// nametable wiring they answer, and the handle that carries the fake and the
// job's error callback into every operation. Each fake derives from
// recording_reader and adds its memories and its faults.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/reader.h"

struct recording_reader {
    bool open_fails = false;
    uint8_t wiring = 10; // vram_connection's answer
    // The job's cancel flag, for the faults that set it.
    std::atomic<bool>* cancel = nullptr;
    // Set by the fake.
    std::vector<std::string> events;
    int opens = 0, closes = 0;
    bool is_open() const { return opens > closes; }
    // The events that start with `prefix`.
    size_t count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& e : events)
            if (e.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
};

struct recording_handle {
    recording_reader* fake;
    error_raise_fn raise;
};

inline recording_handle* recording_handle_of(reader_handle* h)
{
    return reinterpret_cast<recording_handle*>(h);
}

// The driver operations every fake answers alike: "open" (null when
// open_fails), "close", "init" and "wiring" are recorded.
inline reader_handle* recording_open(recording_reader* f, error_raise_fn raise)
{
    f->events.push_back("open");
    if (f->open_fails) return nullptr;
    ++f->opens;
    return reinterpret_cast<reader_handle*>(new recording_handle{f, raise});
}

inline void recording_close(reader_handle* h)
{
    recording_handle* rh = recording_handle_of(h);
    rh->fake->events.push_back("close");
    ++rh->fake->closes;
    delete rh;
}

inline void recording_init(reader_handle* h)
{
    recording_handle_of(h)->fake->events.push_back("init");
}

inline uint8_t recording_wiring(reader_handle* h)
{
    recording_reader* f = recording_handle_of(h)->fake;
    f->events.push_back("wiring");
    return f->wiring;
}
