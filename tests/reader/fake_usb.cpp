#include "fake_usb.h"

#include <cerrno>
#include <cstring>

namespace fake {

struct usb::bus_rec {
    usb_bus bus{};
    std::vector<device> devices;
    std::vector<std::unique_ptr<struct usb_device>> nodes;
};

namespace {

struct handle_rec {
    const device* dev;
};

std::unique_ptr<string_desc> string_of(const std::u16string& text)
{
    if (text.empty()) return nullptr;
    auto s = std::make_unique<string_desc>();
    s->text = text;
    return s;
}

const string_desc* string_at(const device* d, int index)
{
    switch (index) {
    case 1:
        return d->manufacturer.get();
    case 2:
        return d->product.get();
    case 3:
        return d->serial.get();
    default:
        return nullptr;
    }
}

} // namespace

device reader_device(const std::u16string& manufacturer, const std::u16string& product,
                     const std::u16string& serial)
{
    device d;
    d.manufacturer = string_of(manufacturer);
    d.product = string_of(product);
    d.serial = string_of(serial);
    return d;
}

struct fake_calls {
    static usb* self(void* ctx) { return static_cast<usb*>(ctx); }
    static const device* dev_of(usb_dev_handle* h) { return reinterpret_cast<handle_rec*>(h)->dev; }

    static void init(void*) {}
    static int find_busses(void* ctx) { return static_cast<int>(self(ctx)->m_busses.size()); }
    static int find_devices(void*) { return 0; }
    static struct usb_bus* get_busses(void* ctx)
    {
        auto& b = self(ctx)->m_busses;
        return b.empty() ? nullptr : &b.front()->bus;
    }

    static usb_dev_handle* open(void* ctx, struct usb_device* node)
    {
        const device* d = static_cast<const device*>(node->dev);
        if (!d->opens) return nullptr;
        ++self(ctx)->opens;
        return reinterpret_cast<usb_dev_handle*>(new handle_rec{d});
    }

    static int close(void* ctx, usb_dev_handle* h)
    {
        ++self(ctx)->closes;
        delete reinterpret_cast<handle_rec*>(h);
        return 0;
    }

    // The library's query gives Latin-1 text with '?' for other characters.
    static int get_string_simple(void*, usb_dev_handle* h, int index, char* buf, size_t buflen)
    {
        const string_desc* s = string_at(dev_of(h), index);
        if (s == nullptr || s->how != answer::simple) return -EPIPE;
        size_t n = 0;
        for (char16_t c : s->text) {
            if (n + 1 >= buflen) break;
            buf[n++] = c > 0xFF ? '?' : static_cast<char>(c);
        }
        buf[n] = '\0';
        return static_cast<int>(n);
    }

    static int descriptor_read(usb_dev_handle* h, int value, int lang, char* bytes, int size)
    {
        const string_desc* s = string_at(dev_of(h), value & 0xFF);
        if ((value >> 8) != 3 || lang != 0x0409 || s == nullptr || s->how == answer::unreadable)
            return -EPIPE;
        std::vector<uint8_t> reply{static_cast<uint8_t>(2 + 2 * s->text.size()), 3};
        for (char16_t c : s->text) {
            reply.push_back(static_cast<uint8_t>(c & 0xFF));
            reply.push_back(static_cast<uint8_t>(c >> 8));
        }
        int n = static_cast<int>(reply.size()) < size ? static_cast<int>(reply.size()) : size;
        std::memcpy(bytes, reply.data(), static_cast<size_t>(n));
        return n;
    }

    static int control_msg(void* ctx, usb_dev_handle* h, int type, int request, int value, int index,
                           char* bytes, int size, int)
    {
        usb* u = self(ctx);
        event e;
        e.kind = event::control;
        e.type = type;
        e.request = request;
        e.value = value;
        e.index = index;
        e.length = size;
        if (!(type & 0x80) && size > 0) {
            e.wire.assign(bytes, bytes + size);
            for (uint8_t b : e.wire) e.data.push_back(b ^ u->mask);
        }
        u->events.push_back(e);
        if (type == 0x80 && request == 6) return descriptor_read(h, value, index, bytes, size);

        const int n = u->vendor_count++;
        if (u->fault) {
            if (std::optional<int> forced = u->fault(n, e)) return *forced;
        }
        if (type & 0x80) {
            std::memset(bytes, 0, static_cast<size_t>(size));
            auto& queue = u->answers[request];
            if (!queue.empty()) {
                const std::vector<uint8_t>& a = queue.front();
                if (!a.empty())
                    std::memcpy(bytes, a.data(), a.size() < static_cast<size_t>(size) ? a.size() : size);
                queue.pop_front();
            }
        }
        return size;
    }

    static const char* strerror(void* ctx) { return self(ctx)->error_text.c_str(); }

    static void sleep_ms(void* ctx, int ms)
    {
        usb* u = self(ctx);
        event e;
        e.kind = event::sleep;
        e.ms = ms;
        u->events.push_back(e);
        if (u->on_sleep) u->on_sleep();
    }
};

usb::usb()
    : backend{this,
              fake_calls::init,
              fake_calls::find_busses,
              fake_calls::find_devices,
              fake_calls::get_busses,
              fake_calls::open,
              fake_calls::close,
              fake_calls::get_string_simple,
              fake_calls::control_msg,
              fake_calls::strerror,
              fake_calls::sleep_ms}
{
}

usb::~usb() = default;

void usb::bus_add(std::vector<device> devices)
{
    auto rec = std::make_unique<bus_rec>();
    rec->devices = std::move(devices);
    for (device& d : rec->devices) {
        auto node = std::make_unique<struct usb_device>();
        std::memset(node.get(), 0, sizeof *node);
        node->bus = &rec->bus;
        node->dev = &d;
        node->descriptor.idVendor = static_cast<uint16_t>(d.vendor_id);
        node->descriptor.idProduct = static_cast<uint16_t>(d.product_id);
        node->descriptor.iManufacturer = d.manufacturer ? 1 : 0;
        node->descriptor.iProduct = d.product ? 2 : 0;
        node->descriptor.iSerialNumber = d.serial ? 3 : 0;
        if (!rec->nodes.empty()) {
            rec->nodes.back()->next = node.get();
            node->prev = rec->nodes.back().get();
        }
        rec->nodes.push_back(std::move(node));
    }
    rec->bus.devices = rec->nodes.empty() ? nullptr : rec->nodes.front().get();
    rec->bus.location = static_cast<uint32_t>(m_busses.size() + 1);
    if (!m_busses.empty()) {
        m_busses.back()->bus.next = &rec->bus;
        rec->bus.prev = &m_busses.back()->bus;
    }
    m_busses.push_back(std::move(rec));
}

std::vector<event> usb::vendor_requests() const
{
    std::vector<event> out;
    for (const event& e : events) {
        if (e.kind == event::control && (e.type == 0x40 || e.type == 0xC0)) out.push_back(e);
    }
    return out;
}

} // namespace fake
