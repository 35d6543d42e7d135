// The simulated reader's time base.
//
// Nothing in the simulation reads the wall clock: time moves only when the
// host sleeps (the USB seam's sleep_ms) or a test advances it. Flash chips
// compare their busy deadlines against this clock, so a busy poll loop sees a
// chip finish after exactly the simulated time its datasheet gives, however
// fast or slow the machine is. `scale` multiplies every chip duration: 1 is
// datasheet time, 0 makes every operation finish at once.
#pragma once

#include <cstdint>

struct sim_clock {
    uint64_t now_us = 0;
    double scale = 1.0;

    void advance_us(uint64_t us) { now_us += us; }
    void advance_ms(int ms)
    {
        if (ms > 0) now_us += static_cast<uint64_t>(ms) * 1000u;
    }
    // A datasheet duration in this clock's time.
    uint64_t scaled(uint64_t us) const
    {
        if (scale <= 0) return 0;
        return static_cast<uint64_t>(static_cast<double>(us) * scale);
    }
};
