#include "text.h"

namespace {

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0.
size_t sequence_length(const unsigned char* p, size_t left)
{
    unsigned char c = p[0];
    size_t n;
    uint32_t min;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n > left) return 0;
    uint32_t code = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

} // namespace

wxString text_to_wx(const char* text, size_t length)
{
    wxString s = wxString::FromUTF8(text, length);
    if (!s.empty() || length == 0) return s;
    std::string clean;
    clean.reserve(length + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        size_t n = sequence_length(p + i, length - i);
        if (n == 0) {
            clean += "\xEF\xBF\xBD";
            ++i;
        } else {
            clean.append(text + i, n);
            i += n;
        }
    }
    return wxString::FromUTF8(clean.data(), clean.size());
}
