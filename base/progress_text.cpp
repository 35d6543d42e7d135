#include "progress_text.h"

#include <algorithm>

#include "report.h"

std::string bytes_text(double bytes)
{
    if (bytes < 1024) return format_text("%.0f B", bytes);
    if (bytes < 1024.0 * 1024) return format_text("%.1f KiB", bytes / 1024);
    return format_text("%.1f MiB", bytes / (1024.0 * 1024));
}

std::string duration_text(double seconds)
{
    long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    if (s >= 3600) return format_text("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return format_text("%ld:%02ld", s / 60, s % 60);
}

std::string progress_amount_text(int value, int range)
{
    if (range <= 1) return "skip";
    int percent = static_cast<int>(std::min(1.0, static_cast<double>(value) / range) * 100);
    if (range < 1024) return format_text("%3d%%  %d/%d B", percent, value, range);
    double unit = range < 1024 * 1024 ? 1024 : 1024.0 * 1024;
    return format_text("%3d%%  %.1f/%.1f %s", percent, value / unit, range / unit,
                       unit == 1024 ? "KiB" : "MiB");
}

std::string progress_rate_text(int moved, double seconds, int remaining)
{
    if (seconds <= 0.2 || moved <= 0) return "";
    double rate = moved / seconds;
    return bytes_text(rate) + "/s  " + duration_text(std::max(0, remaining) / rate) + " left";
}
