#include "sim_usb_bus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "sim_firmware.h"

struct sim_usb_bus::device {
    int index = 0;
    sim_usb_device_desc desc;
    sim_firmware* firmware = nullptr;
    std::unique_ptr<struct usb_device> usb;
    std::vector<std::u16string> strings; // by descriptor index; [0] unused
    bool lost = false;
    bool open_fails = false;
    bool string_simple_fails = false;
    std::vector<int> unreadable;
};

struct sim_usb_bus::handle {
    device* dev;
};

namespace {

// UTF-8 to UTF-16, as a device stores its string descriptors. Malformed
// bytes become U+FFFD.
std::u16string utf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            ++i;
        } else {
            cp = n == 1 ? c : c & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += n;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

} // namespace

// The seam's entry points, each forwarding to the bus in `ctx`.
struct sim_usb_calls {
    static sim_usb_bus* bus(void* ctx) { return static_cast<sim_usb_bus*>(ctx); }
    static void init(void*) {}
    static int find_busses(void*) { return 0; }
    static int find_devices(void* ctx)
    {
        std::lock_guard<std::mutex> g(bus(ctx)->m_lock);
        bus(ctx)->relink();
        return 0;
    }
    static struct usb_bus* get_busses(void* ctx)
    {
        std::lock_guard<std::mutex> g(bus(ctx)->m_lock);
        return bus(ctx)->m_busses.empty() ? nullptr : bus(ctx)->m_busses.front().get();
    }
    static usb_dev_handle* open(void* ctx, struct usb_device* dev)
    {
        sim_usb_bus* b = bus(ctx);
        std::lock_guard<std::mutex> g(b->m_lock);
        sim_usb_bus::device* d = b->find(dev);
        if (!d) {
            b->fail(-ENODEV, "open");
            return nullptr;
        }
        if (d->lost || d->open_fails) {
            b->fail(d->lost ? -ENODEV : -EACCES, "open");
            return nullptr;
        }
        auto* h = new sim_usb_bus::handle{d};
        b->m_handles.push_back(h);
        return reinterpret_cast<usb_dev_handle*>(h);
    }
    static int close(void* ctx, usb_dev_handle* uh)
    {
        sim_usb_bus* b = bus(ctx);
        int device_index = -1;
        {
            std::lock_guard<std::mutex> g(b->m_lock);
            auto* h = reinterpret_cast<sim_usb_bus::handle*>(uh);
            auto it = std::find(b->m_handles.begin(), b->m_handles.end(), h);
            if (it == b->m_handles.end()) return b->fail(-EINVAL, "close");
            b->m_handles.erase(it);
            bool last = std::none_of(b->m_handles.begin(), b->m_handles.end(),
                                     [&](const sim_usb_bus::handle* o) { return o->dev == h->dev; });
            if (last) device_index = h->dev->index;
            delete h;
        }
        if (device_index >= 0 && b->m_close_hook) b->m_close_hook(device_index);
        return 0;
    }
    static int get_string_simple(void* ctx, usb_dev_handle* h, int index, char* buf, size_t buflen)
    {
        std::lock_guard<std::mutex> g(bus(ctx)->m_lock);
        return bus(ctx)->get_string_simple(reinterpret_cast<sim_usb_bus::handle*>(h), index, buf, buflen);
    }
    static int control_msg(void* ctx, usb_dev_handle* h, int requesttype, int request, int value, int index,
                           char* bytes, int size, int timeout)
    {
        sim_usb_bus* b = bus(ctx);
        int result;
        std::chrono::steady_clock::time_point until{};
        {
            std::lock_guard<std::mutex> g(b->m_lock);
            result = b->control_msg(reinterpret_cast<sim_usb_bus::handle*>(h), requesttype, request, value,
                                    index, bytes, size, timeout);
            const double us =
                (requesttype & 0x60) == 0x40 ? b->m_request_us + b->m_byte_us * (size > 0 ? size : 0) : 0;
            if (us > 0) {
                b->m_clock.advance_us(static_cast<uint64_t>(us));
                if (b->m_real_sleep > 0) {
                    auto now = std::chrono::steady_clock::now();
                    // A deadline a few ms behind is the scheduler's wake-up
                    // latency, caught up by the next sleeps; further behind,
                    // the host was busy and the pace starts again from now.
                    if (b->m_transfer_deadline + std::chrono::milliseconds(5) < now)
                        b->m_transfer_deadline = now;
                    b->m_transfer_deadline +=
                        std::chrono::nanoseconds(static_cast<int64_t>(us * 1000 * b->m_real_sleep));
                    until = b->m_transfer_deadline;
                }
            }
        }
        if (until != std::chrono::steady_clock::time_point{}) std::this_thread::sleep_until(until);
        return result;
    }
    static const char* strerror(void* ctx)
    {
        std::lock_guard<std::mutex> g(bus(ctx)->m_lock);
        return bus(ctx)->m_error.c_str();
    }
    static void sleep_ms(void* ctx, int ms)
    {
        sim_usb_bus* b = bus(ctx);
        double real;
        {
            std::lock_guard<std::mutex> g(b->m_lock);
            sim_usb_event e;
            e.type = sim_usb_event::kind::sleep;
            e.result = ms;
            b->record(std::move(e));
            b->m_clock.advance_ms(ms);
            real = b->m_real_sleep;
        }
        if (real > 0 && ms > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms * 1000 * real)));
    }
};

sim_usb_bus::sim_usb_bus(sim_clock& clock) : m_clock(clock)
{
    m_backend = usb_backend{this,
                            sim_usb_calls::init,
                            sim_usb_calls::find_busses,
                            sim_usb_calls::find_devices,
                            sim_usb_calls::get_busses,
                            sim_usb_calls::open,
                            sim_usb_calls::close,
                            sim_usb_calls::get_string_simple,
                            sim_usb_calls::control_msg,
                            sim_usb_calls::strerror,
                            sim_usb_calls::sleep_ms};
}

sim_usb_bus::~sim_usb_bus()
{
    for (handle* h : m_handles) delete h;
}

int sim_usb_bus::add_device(const sim_usb_device_desc& desc, sim_firmware* firmware)
{
    std::lock_guard<std::mutex> g(m_lock);
    auto d = std::make_unique<device>();
    d->index = static_cast<int>(m_devices.size());
    d->desc = desc;
    d->firmware = firmware;
    d->usb = std::make_unique<struct usb_device>();
    std::memset(d->usb.get(), 0, sizeof(struct usb_device));
    usb_device_descriptor& dd = d->usb->descriptor;
    dd.bLength = USB_DT_DEVICE_SIZE;
    dd.bDescriptorType = USB_DT_DEVICE;
    dd.bcdUSB = 0x0110;
    dd.bMaxPacketSize0 = 8;
    dd.idVendor = desc.vendor_id;
    dd.idProduct = desc.product_id;
    dd.bNumConfigurations = 1;
    d->strings.resize(4);
    const std::string* texts[3] = {&desc.manufacturer, &desc.product, &desc.serial};
    uint8_t* slots[3] = {&dd.iManufacturer, &dd.iProduct, &dd.iSerialNumber};
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->empty()) continue;
        *slots[i] = static_cast<uint8_t>(i + 1);
        d->strings[i + 1] = utf16(*texts[i]);
    }
    d->usb->devnum = static_cast<uint8_t>(d->index + 1);
    std::snprintf(d->usb->filename, sizeof d->usb->filename, "%03d", d->index + 1);
    m_devices.push_back(std::move(d));
    relink();
    return static_cast<int>(m_devices.size()) - 1;
}

void sim_usb_bus::relink()
{
    // One usb_bus per bus number, in the order the numbers first appear;
    // each lists the devices that are still plugged in, in plug order.
    std::vector<int> numbers;
    for (auto& d : m_devices)
        if (std::find(numbers.begin(), numbers.end(), d->desc.bus_number) == numbers.end())
            numbers.push_back(d->desc.bus_number);
    while (m_busses.size() < numbers.size()) {
        auto b = std::make_unique<struct usb_bus>();
        std::memset(b.get(), 0, sizeof(struct usb_bus));
        m_busses.push_back(std::move(b));
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        struct usb_bus* b = m_busses[i].get();
        b->location = static_cast<uint32_t>(numbers[i]);
        std::snprintf(b->dirname, sizeof b->dirname, "%03d", numbers[i]);
        b->prev = i ? m_busses[i - 1].get() : nullptr;
        b->next = i + 1 < numbers.size() ? m_busses[i + 1].get() : nullptr;
        b->devices = nullptr;
        struct usb_device* last = nullptr;
        for (auto& d : m_devices) {
            if (d->desc.bus_number != numbers[i] || d->lost) continue;
            d->usb->bus = b;
            d->usb->prev = last;
            d->usb->next = nullptr;
            if (last)
                last->next = d->usb.get();
            else
                b->devices = d->usb.get();
            last = d->usb.get();
        }
    }
}

sim_usb_bus::device* sim_usb_bus::find(struct usb_device* dev)
{
    for (auto& d : m_devices)
        if (d->usb.get() == dev) return d.get();
    return nullptr;
}

int sim_usb_bus::fail(int code, const char* what)
{
    m_error = std::string("simulated USB: ") + what + " failed: " + std::strerror(-code);
    return code;
}

int sim_usb_bus::string_descriptor(device& d, int index, uint8_t* out, int size)
{
    std::vector<uint8_t> desc;
    if (index == 0) {
        desc = {4, USB_DT_STRING, 0x09, 0x04}; // one language: English (United States)
    } else {
        if (index >= static_cast<int>(d.strings.size()) || d.strings[index].empty() ||
            std::find(d.unreadable.begin(), d.unreadable.end(), index) != d.unreadable.end())
            return fail(-EPIPE, "string descriptor read");
        const std::u16string& s = d.strings[index];
        size_t units = std::min<size_t>(s.size(), 126);
        desc.push_back(static_cast<uint8_t>(2 + 2 * units));
        desc.push_back(USB_DT_STRING);
        for (size_t i = 0; i < units; ++i) {
            desc.push_back(static_cast<uint8_t>(s[i] & 0xFF));
            desc.push_back(static_cast<uint8_t>(s[i] >> 8));
        }
    }
    int n = std::min(size, static_cast<int>(desc.size()));
    std::memcpy(out, desc.data(), static_cast<size_t>(n));
    return n;
}

int sim_usb_bus::get_string_simple(handle* h, int index, char* buf, size_t buflen)
{
    if (std::find(m_handles.begin(), m_handles.end(), h) == m_handles.end())
        return fail(-EINVAL, "string read");
    sim_usb_event e;
    e.type = sim_usb_event::kind::string_simple;
    e.device = h->dev->index;
    e.value = index;
    device& d = *h->dev;
    int result;
    uint8_t raw[256];
    if (d.lost)
        result = fail(-ENODEV, "string read");
    else if (d.string_simple_fails || buflen == 0)
        result = fail(-EIO, "string read");
    else
        result = string_descriptor(d, index, raw, sizeof raw);
    if (result >= 0) {
        // Like the library: one character per UTF-16 unit, '?' for units
        // above 0xFF.
        size_t units = result >= 2 ? static_cast<size_t>(raw[0] < result ? raw[0] : result) / 2 : 0;
        size_t n = 0;
        for (size_t u = 1; u < units && n + 1 < buflen; ++u)
            buf[n++] = raw[2 * u + 1] ? '?' : static_cast<char>(raw[2 * u]);
        buf[n] = 0;
        result = static_cast<int>(n);
        e.data.assign(buf, buf + n);
    }
    e.result = result;
    record(std::move(e));
    return result;
}

int sim_usb_bus::control_msg(handle* h, int requesttype, int request, int value, int index, char* bytes,
                             int size, int timeout)
{
    if (std::find(m_handles.begin(), m_handles.end(), h) == m_handles.end())
        return fail(-EINVAL, "control transfer");
    device& d = *h->dev;
    sim_usb_event e;
    e.device = d.index;
    e.requesttype = requesttype;
    e.request = request;
    e.value = value;
    e.index = index;
    e.length = size;
    e.timeout = timeout;
    bool in = requesttype & 0x80;
    uint8_t* data = reinterpret_cast<uint8_t*>(bytes);
    if (size < 0 || (size > 0 && !data)) return fail(-EINVAL, "control transfer");
    if (!in && size > 0 && data) e.data.assign(data, data + size);

    int result;
    bool vendor = (requesttype & 0x60) == 0x40;
    bool fault_now = vendor && m_fault_countdown > 0 && --m_fault_countdown == 0;
    if (d.lost) {
        result = fail(-ENODEV, "control transfer");
    } else if (vendor) {
        ++m_vendor_transfers;
        if (fault_now && m_fault == sim_fault::lose_device) d.lost = true;
        if (fault_now && m_fault != sim_fault::short_transfer) {
            result = fail(m_fault == sim_fault::lose_device ? -ENODEV : -EIO, "control transfer");
        } else {
            result =
                d.firmware ? d.firmware->control(requesttype, request, value, index, data, size) : -EPIPE;
            if (result < 0) result = fail(result, "control transfer");
            // Short: the device ended the data stage early. The library sees
            // no error in that, so its error text stays as it was.
            if (fault_now && result > 0)
                result -= 1;
            else if (fault_now)
                result = fail(-EIO, "control transfer");
        }
    } else if (requesttype == 0x80 && request == USB_REQ_GET_DESCRIPTOR && (value >> 8) == USB_DT_STRING) {
        result = string_descriptor(d, value & 0xFF, data, size);
    } else {
        result = fail(-EPIPE, "control transfer");
    }
    if (in && result > 0) e.data.assign(data, data + result);
    e.result = result;
    record(std::move(e));
    return result;
}

void sim_usb_bus::fail_vendor_transfer(int nth, sim_fault fault)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_fault_countdown = nth;
    m_fault = fault;
}

void sim_usb_bus::lose_device(int device)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_devices.at(static_cast<size_t>(device))->lost = true;
}

void sim_usb_bus::set_string_simple_fails(int device, bool fails)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_devices.at(static_cast<size_t>(device))->string_simple_fails = fails;
}

void sim_usb_bus::set_string_unreadable(int device, int string_index)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_devices.at(static_cast<size_t>(device))->unreadable.push_back(string_index);
}

void sim_usb_bus::set_open_fails(int device, bool fails)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_devices.at(static_cast<size_t>(device))->open_fails = fails;
}

void sim_usb_bus::set_transfer_time(double request_us, double byte_us)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_request_us = request_us > 0 ? request_us : 0;
    m_byte_us = byte_us > 0 ? byte_us : 0;
}

void sim_usb_bus::set_real_sleep(double factor)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_real_sleep = factor;
}

void sim_usb_bus::set_close_hook(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_close_hook = std::move(hook);
}

void sim_usb_bus::record(sim_usb_event&& e)
{
    if (m_event_limit == 0) return;
    if (m_events.size() >= m_event_limit) m_events.pop_front();
    m_events.push_back(std::move(e));
}

void sim_usb_bus::set_event_limit(size_t limit)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_event_limit = limit;
    while (m_events.size() > limit) m_events.pop_front();
}

std::vector<sim_usb_event> sim_usb_bus::events() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return std::vector<sim_usb_event>(m_events.begin(), m_events.end());
}

std::vector<sim_usb_event> sim_usb_bus::controls() const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<sim_usb_event> out;
    for (const sim_usb_event& e : m_events)
        if (e.type == sim_usb_event::kind::control) out.push_back(e);
    return out;
}

void sim_usb_bus::clear_events()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_events.clear();
}

int sim_usb_bus::open_handles() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<int>(m_handles.size());
}

int sim_usb_bus::vendor_transfers() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_vendor_transfers;
}
