#include "report.h"

#include <cstdio>
#include <vector>

void error_raise(const char* text)
{
    throw reader_failure(text ? text : "");
}

std::string progress_counter_text(int value, int range)
{
    if (range <= 1) return "skip             ";
    return format_text("0x%06x/0x%06x", static_cast<unsigned>(value), static_cast<unsigned>(range));
}

std::string vformat_text(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string format_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = vformat_text(format, args);
    va_end(args);
    return s;
}
