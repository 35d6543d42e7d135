// The USB reader's user-settable firmware values and their two keys in
// romulet.cfg.
#include "usb_settings.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "settings_file.h"
#include "usb_ids.h"

namespace {

std::mutex g_vendor_lock; // protects g_vendor
std::string g_vendor = usb_ids::default_vendor_name;
std::atomic<int> g_mask{usb_ids::default_out_mask};

constexpr const char* key_vendor = "usb.vendor";
constexpr const char* key_mask = "usb.mask";

// 0 to 255, decimal or 0x hexadecimal, nothing else on the line.
std::optional<int> mask_parsed(const std::string& text)
{
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0' || *digits == ' ') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(digits, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 255) return std::nullopt;
    return static_cast<int>(v);
}

} // namespace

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
    std::map<std::string, std::string> keys;
    if (!settings_file_read(cfg_path, &keys, error)) {
        usb_reader_configure(nullptr, -1);
        return false;
    }
    std::optional<std::string> vendor;
    std::optional<std::string> mask_text;
    if (auto k = keys.find(key_vendor); k != keys.end()) vendor = k->second;
    if (auto k = keys.find(key_mask); k != keys.end()) mask_text = k->second;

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
