// The string library: format and printf, strip, split, escape, prefix and
// suffix tests, and the `regexp` class.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/lib/libsupport.h"
#include "engine/lib/regexp.h"

namespace engine::stdlib {
namespace {

// Width and precision of one format field, at most this many digits (the
// widest field is 99 characters, as the classic library has it).
constexpr int max_field_digits = 2;

struct format_field {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Parses the part of a format field after '%'; returns the position after
// the conversion letter, or null when it is malformed, with *error set.
const char* parse_field(const char* p, const char* end, format_field* out, const char** error)
{
    *error = "invalid format";
    while (p < end && std::strchr("-+ #0", *p) != nullptr && *p) out->flags += *p++;
    auto digits = [&](int* n) {
        int count = 0;
        *n = 0;
        while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
            if (++count > max_field_digits) return false;
            *n = *n * 10 + (*p++ - '0');
        }
        return true;
    };
    if (p < end && std::isdigit(static_cast<unsigned char>(*p)) && !digits(&out->width)) {
        *error = "width format too long";
        return nullptr;
    }
    if (p < end && *p == '.') {
        p++;
        if (!digits(&out->precision)) {
            *error = "precision format too long";
            return nullptr;
        }
    }
    if (p >= end) return nullptr;
    out->conversion = *p++;
    return p;
}

std::string c_format(const format_field& s, const char* conversion)
{
    std::string f = "%" + s.flags;
    if (s.width >= 0) f += std::to_string(s.width);
    if (s.precision >= 0) f += "." + std::to_string(s.precision);
    return f + conversion;
}

// Formats into a local buffer, and again into the output when it is short.
template <typename T> void append_printf(std::string* out, const std::string& fmt, T value)
{
    char local[128];
    int n = std::snprintf(local, sizeof local, fmt.c_str(), value);
    if (n <= 0) return;
    if (static_cast<size_t>(n) < sizeof local) {
        out->append(local, static_cast<size_t>(n));
        return;
    }
    size_t at = out->size();
    out->resize(at + static_cast<size_t>(n) + 1);
    std::snprintf(&(*out)[at], static_cast<size_t>(n) + 1, fmt.c_str(), value);
    out->resize(at + static_cast<size_t>(n));
}

// %s by hand: the string may hold NUL bytes.
void append_string(std::string* out, const format_field& s, const char* str, int length)
{
    size_t n = static_cast<size_t>(length);
    if (s.precision >= 0 && static_cast<size_t>(s.precision) < n) n = static_cast<size_t>(s.precision);
    size_t pad = s.width > 0 && static_cast<size_t>(s.width) > n ? static_cast<size_t>(s.width) - n : 0;
    bool left = s.flags.find('-') != std::string::npos;
    if (!left) out->append(pad, ' ');
    out->append(str, n);
    if (left) out->append(pad, ' ');
}

// Formats one argument; returns the error message, or null.
const char* format_one(vm* v, int index, const format_field& s, std::string* out)
{
    switch (s.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c': {
        // A float is truncated and a bool counts as 1 or 0, as in the
        // classic library; anything else is refused.
        integer i = 0;
        real f = 0;
        bool b = false;
        if (get_real(v, index, &f))
            i = real_to_integer(f);
        else if (get_bool(v, index, &b))
            i = b ? 1 : 0;
        else if (!get_integer(v, index, &i))
            return "integer expected for the specified format";
        if (s.conversion == 'd' || s.conversion == 'i') {
            append_printf(out, c_format(s, "d"), static_cast<int>(i));
        } else if (s.conversion == 'c') {
            append_printf(out, c_format(s, "c"), static_cast<int>(static_cast<unsigned char>(i)));
        } else {
            char conv[2] = {s.conversion, 0};
            append_printf(out, c_format(s, conv), static_cast<unsigned>(static_cast<uint32_t>(i)));
        }
        return nullptr;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
        real f = 0;
        if (!get_number(v, index, &f)) return "float expected for the specified format";
        char conv[2] = {s.conversion, 0};
        append_printf(out, c_format(s, conv), static_cast<double>(f));
        return nullptr;
    }
    case 's': {
        const char* str = nullptr;
        int length = 0;
        if (!get_string(v, index, &str, &length)) return "string expected for the specified format";
        append_string(out, s, str, length);
        return nullptr;
    }
    default:
        return "invalid format";
    }
}

// Formats the format string at `fmt_index` with the arguments after it.
const char* format_args(vm* v, int fmt_index, std::string* out)
{
    const char* fmt = nullptr;
    int length = 0;
    get_string(v, fmt_index, &fmt, &length);
    const char* p = fmt;
    const char* end = fmt + length;
    int next_arg = fmt_index + 1;
    while (p < end) {
        const char* pct = static_cast<const char*>(std::memchr(p, '%', static_cast<size_t>(end - p)));
        if (pct == nullptr) {
            out->append(p, static_cast<size_t>(end - p));
            break;
        }
        out->append(p, static_cast<size_t>(pct - p));
        p = pct + 1;
        if (p < end && *p == '%') {
            out->push_back('%');
            p++;
            continue;
        }
        format_field s;
        if (next_arg > top(v)) return "not enough parameters for the given format string";
        const char* error = nullptr;
        p = parse_field(p, end, &s, &error);
        if (p == nullptr) return error;
        if (const char* e = format_one(v, next_arg++, s, out)) return e;
    }
    return nullptr;
}

int s_format(vm* v)
{
    std::string out;
    if (const char* e = format_args(v, 2, &out)) return raise_error(v, e);
    push_std_string(v, out);
    return 1;
}

int s_printf(vm* v)
{
    std::string out;
    if (const char* e = format_args(v, 2, &out)) return raise_error(v, e);
    if (print_fn print = get_print(v)) print(v, out.c_str());
    return 0;
}

template <bool left, bool right> int s_strip(vm* v)
{
    const char* s = nullptr;
    int length = 0;
    get_string(v, 2, &s, &length);
    int begin = 0, end = length;
    if (left) {
        while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) begin++;
    }
    if (right) {
        while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) end--;
    }
    push_string(v, s + begin, end - begin);
    return 1;
}

// split(str, separators[, skipempty]): cuts at every byte that is one of
// the separators; empty pieces are kept unless `skipempty`, except the
// piece after the last separator, which is kept only when it is not empty
// (so "" gives [] and ",a," gives ["", "a"], as the classic library does).
int s_split(vm* v)
{
    const char* s = nullptr;
    const char* seps = nullptr;
    int length = 0, sep_count = 0;
    get_string(v, 2, &s, &length);
    get_string(v, 3, &seps, &sep_count);
    bool skip_empty = opt_bool(v, 4, false);
    if (sep_count == 0) return raise_error(v, "empty separators string");
    new_array(v, 0);
    int array = top(v);
    int start = 0;
    for (int i = 0; i <= length; i++) {
        bool cut = i == length || std::memchr(seps, s[i], static_cast<size_t>(sep_count)) != nullptr;
        if (!cut) continue;
        if (!((skip_empty || i == length) && i == start)) {
            push_string(v, s + start, i - start);
            array_append(v, array);
        }
        start = i + 1;
    }
    return 1;
}

// escape(str): the string as a Squirrel literal would spell it, without
// the quotes. Quotes, the backslash and NUL keep their short escapes; every
// other byte outside printable ASCII becomes \x and two hex digits, which
// reads back as the same byte (the classic library prints the bytes from
// 0x80 up sign-extended to eight digits, which does not).
int s_escape(vm* v)
{
    const char* s = nullptr;
    int length = 0;
    get_string(v, 2, &s, &length);
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\' || c == '"' || c == '\'') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == 0) {
            out += "\\0";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    push_std_string(v, out);
    return 1;
}

template <bool at_start> int s_affix(vm* v)
{
    const char* s = nullptr;
    const char* a = nullptr;
    int length = 0, affix = 0;
    get_string(v, 2, &s, &length);
    get_string(v, 3, &a, &affix);
    bool yes =
        affix <= length && std::memcmp(at_start ? s : s + length - affix, a, static_cast<size_t>(affix)) == 0;
    push_bool(v, yes);
    return 1;
}

const native_entry string_globals[] = {
    {"format", s_format, -2, ".s"},
    {"printf", s_printf, -2, ".s"},
    {"strip", s_strip<true, true>, 2, ".s"},
    {"lstrip", s_strip<true, false>, 2, ".s"},
    {"rstrip", s_strip<false, true>, 2, ".s"},
    {"split", s_split, -3, ".ssb"},
    {"escape", s_escape, 2, ".s"},
    {"startswith", s_affix<true>, 3, ".ss"},
    {"endswith", s_affix<false>, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

// -------------------------------------------------------------------------
// regexp

const char regexp_tag = 'r';

void release_regex(void* p, size_t)
{
    delete static_cast<regex*>(p);
}

const char* self(vm* v, regex** out)
{
    void* p = nullptr;
    if (!get_instance_pointer(v, 1, &p, &regexp_tag)) return "invalid type tag";
    if (p == nullptr) return "invalid regexp";
    *out = static_cast<regex*>(p);
    return nullptr;
}

int re_constructor(vm* v)
{
    const char* pattern = nullptr;
    int length = 0;
    get_string(v, 2, &pattern, &length);
    if (!has_tag(v, 1, &regexp_tag)) return raise_error(v, "invalid type tag");
    auto* re = new regex;
    std::string error;
    if (!re->compile(pattern, static_cast<size_t>(length), &error)) {
        delete re;
        return raise_error(v, error.c_str());
    }
    if (!replace_instance_pointer(v, 1, re, release_regex, &regexp_tag)) {
        delete re;
        return raise_error(v, "not enough memory");
    }
    return 0;
}

// What run_regex returns when the interrupt flag stopped it: the caller
// raises the interrupt rather than an error a script could catch.
const char interrupted_text[] = "interrupted";

// Raises what run_regex reported.
int raise_regex_error(vm* v, const char* e)
{
    return e == interrupted_text ? raise_interrupted(v) : raise_error(v, e);
}

// Runs a search or a whole-subject match; on success `caps` holds the
// offsets. Returns the error message or null; *found tells the outcome.
const char* run_regex(vm* v, bool whole, std::vector<long>* caps, bool* found)
{
    regex* re = nullptr;
    if (const char* e = self(v, &re)) return e;
    const char* s = nullptr;
    int length = 0;
    get_string(v, 2, &s, &length);
    integer start = opt_integer(v, 3, 0);
    if (start < 0 || start > length) return "invalid start position";
    const std::atomic<bool>* interrupt = get_interrupt(v);
    regex::result r =
        whole ? re->match(s, static_cast<size_t>(length), interrupt, caps)
              : re->search(s, static_cast<size_t>(length), static_cast<size_t>(start), interrupt, caps);
    if (r == regex::result::too_complex) return "regexp too complex for this subject";
    if (r == regex::result::interrupted) return interrupted_text;
    *found = r == regex::result::match;
    return nullptr;
}

// Pushes {begin = b, end = e}.
void push_range(vm* v, long b, long e)
{
    new_table(v);
    set_field(v, "begin", static_cast<integer>(b));
    set_field(v, "end", static_cast<integer>(e));
}

int re_match(vm* v)
{
    std::vector<long> caps;
    bool found = false;
    if (const char* e = run_regex(v, true, &caps, &found)) return raise_regex_error(v, e);
    push_bool(v, found);
    return 1;
}

int re_search(vm* v)
{
    std::vector<long> caps;
    bool found = false;
    if (const char* e = run_regex(v, false, &caps, &found)) return raise_regex_error(v, e);
    if (!found) return 0;
    push_range(v, caps[0], caps[1]);
    return 1;
}

int re_capture(vm* v)
{
    std::vector<long> caps;
    bool found = false;
    if (const char* e = run_regex(v, false, &caps, &found)) return raise_regex_error(v, e);
    if (!found) return 0;
    new_array(v, 0);
    int array = top(v);
    for (size_t i = 0; i + 1 < caps.size(); i += 2) {
        // A group that took no part or matched nothing is {0, 0}, as the
        // classic library reports it.
        bool none = i > 0 && (caps[i] < 0 || caps[i] == caps[i + 1]);
        push_range(v, none ? 0 : caps[i], none ? 0 : caps[i + 1]);
        array_append(v, array);
    }
    return 1;
}

int re_subexpcount(vm* v)
{
    regex* re = nullptr;
    if (const char* e = self(v, &re)) return raise_error(v, e);
    push_integer(v, re->group_count() + 1);
    return 1;
}

// A clone gets its own copy of the compiled pattern.
int re_cloned(vm* v)
{
    void* p = nullptr;
    if (!get_instance_pointer(v, 2, &p, &regexp_tag) || p == nullptr) return raise_error(v, "invalid regexp");
    if (!has_tag(v, 1, &regexp_tag)) return raise_error(v, "invalid type tag");
    auto* copy = new regex(*static_cast<regex*>(p));
    if (!replace_instance_pointer(v, 1, copy, release_regex, &regexp_tag)) {
        delete copy;
        return raise_error(v, "not enough memory");
    }
    return 0;
}

int re_typeof(vm* v)
{
    push_string(v, "regexp");
    return 1;
}

const native_entry regexp_methods[] = {
    {"constructor", re_constructor, 2, "xs"}, {"match", re_match, 2, "xs"},
    {"search", re_search, -2, "xsn"},         {"capture", re_capture, -2, "xsn"},
    {"subexpcount", re_subexpcount, 1, "x"},  {"_typeof", re_typeof, 1, "x"},
    {"_cloned", re_cloned, 2, "xx"},          {nullptr, nullptr, 0, nullptr},
};

} // namespace
} // namespace engine::stdlib

namespace engine {

status register_string(vm* v)
{
    using namespace stdlib;
    status s = register_globals(v, string_globals);
    if (s != status::ok) return s;
    if ((s = make_class(v, false, regexp_methods, &regexp_tag)) != status::ok) return s;
    return set_global(v, "regexp");
}

} // namespace engine
