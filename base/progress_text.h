// The words of a progress counter, shared by the window's counter labels and
// the command line's meters: how much of a memory has moved, how fast, and
// how long the rest will take.
#pragma once

#include <string>

// "512 B", "1.5 KiB", "2.0 MiB".
std::string bytes_text(double bytes);
// "0:07", "1:02:03".
std::string duration_text(double seconds);

// The share done and both counts in the unit of the whole:
// " 42%  115.0/256.0 KiB" (bytes below 1 KiB: " 42%  100/240 B"). A range of
// 1 or less is a memory the job skips: "skip".
std::string progress_amount_text(int value, int range);
// "48.0 KiB/s  0:03 left" for `moved` bytes in `seconds`, with `remaining`
// still to go; empty while too little has moved to tell (under 0.2 s).
std::string progress_rate_text(int moved, double seconds, int remaining);
