// Finding the reader among devices with the shared IDs, and reading string
// descriptors through both the library's query and the direct fallback.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "reader/usb_discovery.h"
#include "usb_fixture.h"

namespace {

fake::device named(const std::u16string& manufacturer, const std::u16string& product,
                   const std::u16string& serial, fake::answer how = fake::answer::simple)
{
    fake::device d = fake::reader_device(manufacturer, product, serial);
    for (auto* s : {d.manufacturer.get(), d.product.get(), d.serial.get()}) {
        if (s != nullptr) s->how = how;
    }
    return d;
}

fake::device good(const std::u16string& serial)
{
    return named(u"romulet.invalid", u"zelko", serial);
}

struct string_case {
    const char* name;
    std::u16string text;
    fake::answer how;
    size_t buflen;
    int result;
    std::string stored;
};

TEST(usb_string_ascii, library_query_then_direct_descriptor_read)
{
    const string_case cases[] = {
        {"library query", u"zelko", fake::answer::simple, 256, 5, "zelko"},
        {"direct read", u"zelko", fake::answer::direct_only, 256, 5, "zelko"},
        {"direct read, non-Latin-1 unit", u"rom\u0171let", fake::answer::direct_only, 256, 7, "rom?let"},
        {"direct read, Latin-1 kept", u"caf\u00e9", fake::answer::direct_only, 256, 4, "caf\xe9"},
        {"direct read cut to the buffer", u"zelko", fake::answer::direct_only, 4, 3, "zel"},
        {"unreadable", u"zelko", fake::answer::unreadable, 256, -EPIPE, ""},
    };
    for (const string_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::usb usb;
        std::vector<fake::device> devices;
        devices.push_back(named(u"m", c.text, u"", c.how));
        usb.bus_add(std::move(devices));
        usb_dev_handle* dev =
            usb.backend.open(usb.backend.context, usb.backend.get_busses(usb.backend.context)->devices);
        char buf[256];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(usb_string_ascii(&usb.backend, dev, 2, buf, c.buflen), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(std::string(buf), c.stored);
        }
        if (c.how != fake::answer::simple) {
            const fake::event& e = usb.events.back();
            EXPECT_EQ((request_rec{e.type, e.request, e.value, e.index, e.length}),
                      (request_rec{0x80, 6, 0x0302, 0x0409, 256}));
        }
        usb.backend.close(usb.backend.context, dev);
    }
}

// Malformed direct replies, which the fake never forms: a backend that
// fails the library query and answers the direct read with fixed bytes.
struct reply_backend {
    std::vector<uint8_t> reply;
    static int simple(void*, usb_dev_handle*, int, char*, size_t) { return -EPIPE; }
    static int control(void* ctx, usb_dev_handle*, int, int, int, int, char* bytes, int size, int)
    {
        auto* self = static_cast<reply_backend*>(ctx);
        int n = std::min(size, static_cast<int>(self->reply.size()));
        if (n > 0) std::memcpy(bytes, self->reply.data(), static_cast<size_t>(n));
        return n;
    }
};

TEST(usb_string_ascii, odd_direct_replies)
{
    struct odd_case {
        const char* name;
        std::vector<uint8_t> reply;
        int result;
        std::string stored;
    };
    const odd_case cases[] = {
        {"not a string descriptor", {8, 2, 'a', 0, 'b', 0, 'c', 0}, 0, ""},
        {"length byte shorter than the reply", {6, 3, 'a', 0, 'b', 0, 'c', 0}, 2, "ab"},
        {"reply shorter than its length byte", {20, 3, 'a', 0, 'b'}, 1, "a"},
        {"one byte only", {4}, 0, ""},
        {"empty reply", {}, 0, ""},
    };
    for (const odd_case& c : cases) {
        SCOPED_TRACE(c.name);
        reply_backend r{c.reply};
        usb_backend b{};
        b.context = &r;
        b.get_string_simple = reply_backend::simple;
        b.control_msg = reply_backend::control;
        char buf[256];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(usb_string_ascii(&b, nullptr, 1, buf, sizeof buf), c.result);
        EXPECT_EQ(std::string(buf), c.stored);
    }
}

using devs = std::vector<fake::device>;

// A bus holding the given devices, in order (devices cannot be copied, so
// no initializer lists).
template <class... D> devs bus(D... d)
{
    devs v;
    (v.push_back(std::move(d)), ...);
    return v;
}

template <class... B> std::vector<devs> busses(B... b)
{
    std::vector<devs> v;
    (v.push_back(std::move(b)), ...);
    return v;
}

fake::device closed_door(fake::device d)
{
    d.opens = false;
    return d;
}

TEST(usb_reader_find, judges_devices_by_ids_and_strings)
{
    struct scenario {
        const char* name;
        std::function<std::vector<devs>()> layout;
        int code;
        std::string chosen_serial;
    };
    const scenario cases[] = {
        {"one reader", [] { return busses(bus(good(u"A"))); }, usb_find_found, "A"},
        {"first of two readers on a bus", [] { return busses(bus(good(u"A"), good(u"B"))); }, usb_find_found,
         "A"},
        {"first bus wins", [] { return busses(bus(good(u"A")), bus(good(u"B"))); }, usb_find_found, "A"},
        {"reader on the second bus",
         [] { return busses(bus(named(u"romulet.invalid", u"other", u"X")), bus(good(u"B"))); },
         usb_find_found, "B"},
        {"longer product", [] { return busses(bus(named(u"romulet.invalid", u"zelko2", u"A"))); },
         usb_find_none, ""},
        {"product differs in case", [] { return busses(bus(named(u"romulet.invalid", u"Zelko", u"A"))); },
         usb_find_none, ""},
        {"other manufacturer", [] { return busses(bus(named(u"example.org", u"zelko", u"A"))); },
         usb_find_none, ""},
        {"non-Latin-1 manufacturer no longer matches",
         [] {
             return busses(bus(named(u"romul\u0113t.invalid", u"zelko", u"A", fake::answer::direct_only)));
         },
         usb_find_none, ""},
        {"strings only through the direct read",
         [] { return busses(bus(named(u"romulet.invalid", u"zelko", u"A", fake::answer::direct_only))); },
         usb_find_found, "A"},
        {"unreadable serial accepted",
         [] {
             fake::device d = good(u"A");
             d.serial->how = fake::answer::unreadable;
             return busses(bus(std::move(d)));
         },
         usb_find_found, ""},
        {"no product string", [] { return busses(bus(named(u"romulet.invalid", u"", u"A"))); }, usb_find_none,
         ""},
        {"other IDs never opened",
         [] {
             fake::device d = good(u"A");
             d.product_id = 0x05DD;
             return busses(bus(std::move(d)));
         },
         usb_find_none, ""},
        {"device that fails to open", [] { return busses(bus(closed_door(good(u"A")))); }, usb_find_failed,
         ""},
        {"device that fails to open is skipped",
         [] { return busses(bus(closed_door(good(u"A")), good(u"B"))); }, usb_find_found, "B"},
        {"unreadable manufacturer",
         [] { return busses(bus(named(u"romulet.invalid", u"zelko", u"A", fake::answer::unreadable))); },
         usb_find_failed, ""},
        {"a device that answers clears an earlier failure",
         [] { return busses(bus(closed_door(good(u"A")), named(u"example.org", u"zelko", u"B"))); },
         usb_find_none, ""},
    };
    for (const scenario& c : cases) {
        SCOPED_TRACE(c.name);
        fake::usb usb;
        for (devs& d : c.layout()) usb.bus_add(std::move(d));
        usb_dev_handle* found = nullptr;
        int code = usb_reader_find(&usb.backend, &found, usb_ids::vendor_id, usb_ids::default_vendor_name,
                                   usb_ids::product_id, usb_ids::product_name, nullptr);
        EXPECT_EQ(code, c.code);
        if (code == usb_find_found) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(usb.open_handles(), 1) << "rejected devices stay open";
            char serial[256];
            int n = usb_string_ascii(&usb.backend, found, 3, serial, sizeof serial);
            EXPECT_EQ(n >= 0 ? std::string(serial) : std::string(), c.chosen_serial);
            usb.backend.close(usb.backend.context, found);
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(usb.open_handles(), 0) << "rejected devices stay open";
        }
    }
}

TEST(usb_reader_find, a_serial_pattern_is_applied)
{
    fake::usb usb;
    std::vector<fake::device> v;
    v.push_back(good(u"A1"));
    v.push_back(good(u"B2"));
    usb.bus_add(std::move(v));
    usb_dev_handle* found = nullptr;
    EXPECT_EQ(usb_reader_find(&usb.backend, &found, usb_ids::vendor_id, nullptr, usb_ids::product_id, "zelko",
                              "B*"),
              usb_find_found);
    char serial[256];
    ASSERT_GE(usb_string_ascii(&usb.backend, found, 3, serial, sizeof serial), 0);
    EXPECT_STREQ(serial, "B2");
    usb.backend.close(usb.backend.context, found);
    EXPECT_EQ(usb.open_handles(), 0);
}

struct open_case {
    const char* vendor_setting;
    std::u16string manufacturer;
    bool opens;
};

TEST(usb_reader_open, the_manufacturer_comes_from_the_settings)
{
    const open_case cases[] = {
        {nullptr, u"romulet.invalid", true}, {nullptr, u"my.reader", false},
        {"my.reader", u"my.reader", true},   {"my.reader", u"romulet.invalid", false},
        {"*", u"anyone at all", true},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.vendor_setting ? c.vendor_setting : "(default)");
        fake::usb usb;
        std::vector<fake::device> v;
        v.push_back(named(c.manufacturer, u"zelko", u""));
        usb.bus_add(std::move(v));
        const usb_backend* previous = usb_backend_install(&usb.backend);
        usb_reader_configure(c.vendor_setting, -1);
        reader_handle* h = usb_reader.open(error_raise, nullptr);
        EXPECT_EQ(h != nullptr, c.opens);
        if (h != nullptr) usb_reader.close(h);
        usb_backend_install(previous);
        usb_reader_configure(nullptr, -1);
        EXPECT_EQ(usb.open_handles(), 0);
    }
}

} // namespace

namespace {

// After an open that found nothing, the driver can say why, for the line
// that follows "reader open error": what it looked for, or that a device
// with the reader's IDs would not open, with the fix.
TEST(usb_reader_open, a_failed_open_says_why)
{
    struct why_case {
        const char* label;
        bool device_present;
        bool opens;
        std::vector<std::string> said;
    };
    const why_case cases[] = {
        {"nothing plugged in",
         false,
         true,
         {"no reader found", "16c0:05dc", "manufacturer \"romulet.invalid\"", "product \"zelko\"",
          "usb.vendor"}},
        {"a device that will not open",
         true,
         false,
         {"16c0:05dc was found but could not be opened", "udev rule"}},
    };
    for (const why_case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::usb usb;
        std::vector<fake::device> v;
        if (c.device_present) {
            v.push_back(named(u"romulet.invalid", u"zelko", u""));
            v.back().opens = c.opens;
        }
        usb.bus_add(std::move(v));
        const usb_backend* previous = usb_backend_install(&usb.backend);
        reader_handle* h = usb_reader.open(error_raise, nullptr);
        usb_backend_install(previous);
        EXPECT_EQ(h, nullptr);
        const std::string why = usb_reader_open_problem();
        for (const std::string& part : c.said) EXPECT_NE(why.find(part), std::string::npos) << why;
        EXPECT_EQ(usb.open_handles(), 0);
    }
    // Once the reader is found there is nothing to explain.
    fake::usb usb;
    std::vector<fake::device> v;
    v.push_back(named(u"romulet.invalid", u"zelko", u""));
    usb.bus_add(std::move(v));
    const usb_backend* previous = usb_backend_install(&usb.backend);
    reader_handle* h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(usb_reader_open_problem(), "");
    usb_reader.close(h);
    usb_backend_install(previous);
}

} // namespace
