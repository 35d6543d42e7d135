// Shell-style wildcards for the reader's string descriptors. Written out
// rather than taken from fnmatch(3), which cannot tell "no match" from "the
// text ran out" and negates sets with `!`.
#include "usb_discovery.h"

namespace {

enum : int { no_match = 0, matched = 1, text_ended = -1 };

// Whether c belongs to the set whose body starts at p (just after `[`).
// *end receives the position after the closing `]`, or the pattern's end
// when the set is never closed.
bool set_holds(const unsigned char* p, unsigned char c, const unsigned char** end)
{
    const bool negated = *p == '^';
    if (negated) ++p;
    bool found = false;
    bool have_last = false;
    unsigned char last = 0;
    if (*p == ']' || *p == '-') {
        found = *p == c;
        last = *p++;
        have_last = true;
    }
    while (*p != '\0' && *p != ']') {
        if (*p == '-' && have_last && p[1] != '\0' && p[1] != ']') {
            if (c >= last && c <= p[1]) found = true;
            last = p[1];
            p += 2;
        } else {
            if (*p == c) found = true;
            last = *p++;
            have_last = true;
        }
    }
    *end = *p == ']' ? p + 1 : p;
    return found != negated;
}

int match_from(const unsigned char* t, const unsigned char* p)
{
    while (*p != '\0') {
        if (*t == '\0' && *p != '*') return text_ended;
        switch (*p) {
        case '*':
            while (*p == '*') ++p;
            if (*p == '\0') return matched;
            // -1 from a later start cannot turn into a match further on: the
            // rest of the pattern already needs more text than remains.
            for (; *t != '\0'; ++t) {
                int r = match_from(t, p);
                if (r != no_match) return r;
            }
            return text_ended;
        case '?':
            ++p;
            ++t;
            break;
        case '[': {
            const unsigned char* end;
            if (!set_holds(p + 1, *t, &end)) return no_match;
            p = end;
            ++t;
            break;
        }
        case '\\':
            if (p[1] != '\0') ++p;
            [[fallthrough]];
        default:
            if (*t != *p) return no_match;
            ++p;
            ++t;
            break;
        }
    }
    return *t == '\0' ? matched : no_match;
}

} // namespace

int pattern_match(const char* text, const char* pattern)
{
    if (pattern == nullptr) return matched;
    return match_from(reinterpret_cast<const unsigned char*>(text ? text : ""),
                      reinterpret_cast<const unsigned char*>(pattern));
}

std::string pattern_example(const char* pattern)
{
    std::string text;
    if (pattern == nullptr) return text;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    while (*p != '\0') {
        switch (*p) {
        case '*':
            ++p;
            break;
        case '?':
            text += 'x';
            ++p;
            break;
        case '[': {
            const unsigned char* end = p + 1;
            bool found = false;
            // The set's own rules decide; the visible characters are tried
            // in order, so a plain set gives its lowest member.
            for (int c = 0x21; c < 0x100 && !found; ++c) {
                if (set_holds(p + 1, static_cast<unsigned char>(c), &end)) {
                    text += static_cast<char>(c);
                    found = true;
                }
            }
            if (!found) return std::string();
            p = end;
            break;
        }
        case '\\':
            if (p[1] != '\0') ++p;
            [[fallthrough]];
        default:
            text += static_cast<char>(*p++);
            break;
        }
    }
    return pattern_match(text.c_str(), pattern) == matched ? text : std::string();
}
