// The USB reader's user-settable firmware values and the toolkit-free reader
// of their two keys in romulet.cfg.
#include "usb_settings.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>

#include "usb_ids.h"

namespace {

std::mutex g_vendor_lock;  // protects g_vendor
std::string g_vendor = usb_ids::default_vendor_name;
std::atomic<int> g_mask{usb_ids::default_out_mask};

constexpr const char* key_vendor = "usb.vendor";
constexpr const char* key_mask = "usb.mask";

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A value as wxFileConfig stores it: optionally in double quotes, with
// backslash escapes for line ends, tabs, quotes and backslashes.
std::string value_decoded(const std::string& raw)
{
    std::string in = raw;
    if (in.size() >= 2 && in.front() == '"' && in.back() == '"')
        in = in.substr(1, in.size() - 2);
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '\\' || i + 1 == in.size()) {
            out += c;
            continue;
        }
        switch (in[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += in[i]; break;
        }
    }
    return out;
}

// 0 to 255, decimal or 0x hexadecimal, nothing else on the line.
std::optional<int> mask_parsed(const std::string& text)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0' || *digits == ' ')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(digits, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 255)
        return std::nullopt;
    return static_cast<int>(v);
}

// The whole file; false with errno set when it cannot be read.
bool file_text_read(const char* path, std::string* content)
{
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        content->append(chunk, n);
    const bool failed = std::ferror(f) != 0;
    const int reason = errno;
    std::fclose(f);
    errno = reason;
    return !failed;
}

}  // namespace

void usb_reader_configure(const char* vendor_name, int out_mask)
{
    {
        std::lock_guard<std::mutex> hold(g_vendor_lock);
        g_vendor = vendor_name && *vendor_name ? vendor_name : usb_ids::default_vendor_name;
    }
    g_mask = out_mask >= 0 && out_mask <= 255 ? out_mask : usb_ids::default_out_mask;
}

std::string usb_reader_vendor_name()
{
    std::lock_guard<std::mutex> hold(g_vendor_lock);
    return g_vendor;
}

uint8_t usb_reader_out_mask()
{
    return static_cast<uint8_t>(g_mask.load());
}

bool usb_reader_configure_from_file(const char* cfg_path, std::string* error)
{
    const std::string shown = cfg_path ? cfg_path : "(no settings file)";
    std::optional<std::string> vendor;
    std::optional<std::string> mask_text;
    std::string content;
    if (!file_text_read(cfg_path, &content)) {
        const int reason = errno;
        usb_reader_configure(nullptr, -1);
        // A settings file that does not exist yet is the normal first run.
        if (reason == ENOENT)
            return true;
        if (error)
            *error = "cannot read " + shown + ": " + std::strerror(reason);
        return false;
    }
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);  // a byte-order mark left by a text editor
    bool top_level = true;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        std::string t = trimmed(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            top_level = false;
            continue;
        }
        size_t eq = t.find('=');
        if (!top_level || eq == std::string::npos)
            continue;
        std::string key = trimmed(t.substr(0, eq));
        std::string value = value_decoded(trimmed(t.substr(eq + 1)));
        if (key == key_vendor)
            vendor = value;
        else if (key == key_mask)
            mask_text = value;
    }

    int mask = -1;
    bool ok = true;
    if (mask_text) {
        if (std::optional<int> m = mask_parsed(*mask_text)) {
            mask = *m;
        } else {
            ok = false;
            if (error)
                *error = shown + ": " + key_mask + " must be a byte (0 to 255, or 0x00 to 0xff), not \"" +
                         *mask_text + "\"";
        }
    }
    usb_reader_configure(vendor ? vendor->c_str() : nullptr, mask);
    return ok;
}
