// Finding the reader: every device with the shared IDs is opened in turn and
// judged by its manufacturer, product and serial strings.
#include "usb_discovery.h"

#include <cerrno>
#include <cstdint>

#include "usb_ids.h"

namespace {

constexpr int request_get_descriptor = 6;
constexpr int descriptor_type_string = 3;
constexpr int language_en_us = 0x0409;
constexpr int string_buffer_size = 256;

// Reads string descriptor `index` into text; an index of 0 means the device
// has no such string, which reads as empty text.
bool string_read(const usb_backend* b, usb_dev_handle* device, int index, char (&text)[string_buffer_size])
{
    text[0] = '\0';
    if (index == 0) return true;
    return usb_string_ascii(b, device, index, text, sizeof text) >= 0;
}

// Judges one opened device by its strings; *code tells why it failed.
bool strings_pass(const usb_backend* b, struct usb_device* dev, usb_dev_handle* h, const char* vendor_pattern,
                  const char* product_pattern, const char* serial_pattern, int* code)
{
    char text[string_buffer_size];
    if (!string_read(b, h, dev->descriptor.iManufacturer, text)) {
        *code = usb_find_failed;
        return false;
    }
    // The device answered: an earlier failure no longer explains the outcome.
    *code = usb_find_none;
    if (pattern_match(text, vendor_pattern) != 1) return false;
    if (!string_read(b, h, dev->descriptor.iProduct, text)) {
        *code = usb_find_failed;
        return false;
    }
    if (pattern_match(text, product_pattern) != 1) return false;
    // An unreadable serial does not disqualify the device: it is judged as
    // an empty one.
    if (!string_read(b, h, dev->descriptor.iSerialNumber, text)) {
        *code = usb_find_failed;
        text[0] = '\0';
    }
    return pattern_match(text, serial_pattern) == 1;
}

// One device with the right IDs: true, leaving it open in *out, when it
// passes; otherwise it is closed again.
bool device_judge(const usb_backend* b, struct usb_device* dev, const char* vendor_pattern,
                  const char* product_pattern, const char* serial_pattern, usb_dev_handle** out, int* code)
{
    usb_dev_handle* h = b->open(b->context, dev);
    if (h == nullptr) {
        *code = usb_find_failed;
        return false;
    }
    if (strings_pass(b, dev, h, vendor_pattern, product_pattern, serial_pattern, code)) {
        *out = h;
        *code = usb_find_found;
        return true;
    }
    b->close(b->context, h);
    return false;
}

} // namespace

int usb_string_ascii(const usb_backend* b, usb_dev_handle* device, int index, char* buf, size_t buflen)
{
    if (buf == nullptr || buflen == 0) return -EINVAL;
    int n = b->get_string_simple(b->context, device, index, buf, buflen);
    if (n >= 0) return n;

    // The library's query failed (some firmwares answer only the direct
    // request, or reject its language query): ask for US English ourselves.
    uint8_t reply[256] = {};
    int got = b->control_msg(b->context, device, USB_ENDPOINT_IN, request_get_descriptor,
                             (USB_DT_STRING << 8) + index, language_en_us, reinterpret_cast<char*>(reply),
                             sizeof reply, usb_ids::descriptor_timeout_ms);
    if (got < 0) return got;
    buf[0] = '\0';
    if (got < 2 || reply[1] != descriptor_type_string) return 0;
    int units = (reply[0] < got ? reply[0] : got) / 2;
    size_t stored = 0;
    // Unit 0 is the descriptor's length and type; the text follows as UTF-16LE.
    for (int u = 1; u < units && stored < buflen - 1; ++u) {
        uint8_t low = reply[2 * u];
        uint8_t high = reply[2 * u + 1];
        buf[stored++] = high != 0 ? '?' : static_cast<char>(low);
    }
    buf[stored] = '\0';
    return static_cast<int>(stored);
}

int usb_reader_find(const usb_backend* b, usb_dev_handle** out, int vendor_id, const char* vendor_pattern,
                    int product_id, const char* product_pattern, const char* serial_pattern)
{
    *out = nullptr;
    // A rescan every time, so that a reader plugged in after start-up is found.
    b->init(b->context);
    b->find_busses(b->context);
    b->find_devices(b->context);
    int code = usb_find_none;
    for (struct usb_bus* bus = b->get_busses(b->context); bus != nullptr; bus = bus->next) {
        for (struct usb_device* dev = bus->devices; dev != nullptr; dev = dev->next) {
            if (dev->descriptor.idVendor != vendor_id || dev->descriptor.idProduct != product_id) continue;
            if (device_judge(b, dev, vendor_pattern, product_pattern, serial_pattern, out, &code))
                return code;
        }
    }
    return code;
}
