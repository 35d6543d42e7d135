// A recording stand-in for the USB library behind the driver's backend seam.
// It holds a few devices on one or more busses, answers string queries the
// way each device is told to, records every control request (with its OUT
// data unmasked) and every sleep, and answers IN requests from a script.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/usb_backend.h"

namespace fake {

// How a device answers a query for one of its strings.
enum class answer {
    simple,      // the library's own query works
    direct_only, // only the direct GET_DESCRIPTOR read works
    unreadable,  // both fail
};

struct string_desc {
    std::u16string text;
    answer how = answer::simple;
};

struct device {
    int vendor_id = 0x16C0;
    int product_id = 0x05DC;
    // Index 1, 2, 3 in the descriptor; a string left absent has index 0.
    std::unique_ptr<string_desc> manufacturer, product, serial;
    bool opens = true;
};

// A device with the given strings, all answering the simple query.
device reader_device(const std::u16string& manufacturer, const std::u16string& product,
                     const std::u16string& serial = u"");

struct event {
    enum kind_t { control, sleep } kind = control;
    int type = 0, request = 0, value = 0, index = 0, length = 0;
    std::vector<uint8_t> wire; // OUT data as sent
    std::vector<uint8_t> data; // OUT data with the mask removed
    int ms = 0;                // sleeps
};

class usb {
public:
    usb();
    ~usb();

    // Devices in bus order; the first call makes bus 1, the next bus 2, ...
    void bus_add(std::vector<device> devices);

    usb_backend backend; // context = this
    uint8_t mask = 0xA5; // removed from OUT data for `data`

    // IN answers, per request code, taken in order; once a queue is empty
    // the request reads zeros.
    std::map<int, std::deque<std::vector<uint8_t>>> answers;
    // Result override for the nth vendor request (0-based): a value is
    // returned as the library's result, nothing means "answer normally".
    std::function<std::optional<int>(int n, const event&)> fault;
    // Called after each recorded sleep.
    std::function<void()> on_sleep;
    std::string error_text = "fake usb: broken pipe";

    std::vector<event> events;
    std::vector<event> vendor_requests() const; // control requests of type 0x40/0xC0
    int opens = 0;
    int closes = 0;
    int open_handles() const { return opens - closes; }
    int vendor_count = 0;

private:
    struct bus_rec;
    std::vector<std::unique_ptr<bus_rec>> m_busses;
    friend struct fake_calls;
};

} // namespace fake
