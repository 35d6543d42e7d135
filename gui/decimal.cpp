#include "decimal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool decimal_parse(const std::string& text, int* value)
{
    size_t first = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (first == text.size() || text.find_first_not_of("0123456789", first) != std::string::npos)
        return false;
    errno = 0;
    long n = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    *value = static_cast<int>(n);
    return true;
}
