// A USB reader opened through the driver over the recording fake library.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake_usb.h"
#include "reader/reader.h"
#include "reader/usb_ids.h"
#include "reader/usb_settings.h"

// One request as the tests expect it.
struct request_rec {
    int type, request, value, index, length;
    bool operator==(const request_rec& o) const
    {
        return type == o.type && request == o.request && value == o.value && index == o.index &&
               length == o.length;
    }
};

inline std::ostream& operator<<(std::ostream& os, const request_rec& r)
{
    return os << "{type 0x" << std::hex << r.type << " req " << std::dec << r.request << " value 0x"
              << std::hex << r.value << " index " << std::dec << r.index << " len " << r.length << "}";
}

inline std::vector<request_rec> requests_of(const fake::usb& u)
{
    std::vector<request_rec> out;
    for (const fake::event& e : u.vendor_requests())
        out.push_back({e.type, e.request, e.value, e.index, e.length});
    return out;
}

constexpr int in = 0xC0;
constexpr int out = 0x40;

struct usb_fixture : ::testing::Test {
    fake::usb usb;
    const usb_backend* previous = nullptr;
    reader_handle* h = nullptr;

    void SetUp() override
    {
        usb_reader_configure(nullptr, -1);
        std::vector<fake::device> devices;
        devices.push_back(fake::reader_device(u"romulet.invalid", u"zelko", u"0001"));
        usb.bus_add(std::move(devices));
        previous = usb_backend_install(&usb.backend);
        h = usb_reader.open(error_raise, nullptr);
        ASSERT_NE(h, nullptr);
        usb.events.clear();
    }

    void TearDown() override
    {
        if (h != nullptr) usb_reader.close(h);
        usb_backend_install(previous);
        usb_reader_configure(nullptr, -1);
        EXPECT_EQ(usb.open_handles(), 0) << "a device was left open";
    }
};
