// The simulated USB bus under the driver's own discovery code: which device
// the search takes, string fallbacks, faults, and what the bus records.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>

#include "reader/sim/sim_usb_bus.h"
#include "reader/usb_discovery.h"
#include "reader/usb_ids.h"

namespace {

struct bus_fixture {
    sim_clock clock;
    sim_usb_bus bus{clock};
    const usb_backend* b = bus.backend();

    // Runs the reader's search; returns the index of the device taken, or
    // -1 with the search's result code in *code.
    int find(int* code = nullptr)
    {
        usb_dev_handle* h = nullptr;
        int r = usb_reader_find(b, &h, usb_ids::vendor_id, usb_ids::default_vendor_name, usb_ids::product_id,
                                usb_ids::product_name, nullptr);
        if (code) *code = r;
        if (!h) return -1;
        // Which device: the fixtures' serials are letters from 'A'; -3 is a
        // device taken whose serial cannot be read.
        char serial[64] = {};
        usb_string_ascii(b, h, 3, serial, sizeof serial);
        b->close(b->context, h);
        return serial[0] ? serial[0] - 'A' : -3;
    }
};

sim_usb_device_desc reader(char tag)
{
    sim_usb_device_desc d;
    d.serial = std::string(1, tag);
    return d;
}

struct find_case {
    const char* name;
    std::function<void(bus_fixture&)> setup;
    int taken; // device whose serial letter is 'A' + taken; -1 none
};

void PrintTo(const find_case& c, std::ostream* os)
{
    *os << c.name;
}

const find_case find_cases[] = {
    {"first_of_two_readers",
     [](bus_fixture& f) {
         f.bus.add_device(reader('A'), nullptr);
         f.bus.add_device(reader('B'), nullptr);
     },
     0},
    {"bus_order_before_plug_order",
     [](bus_fixture& f) {
         sim_usb_device_desc a = reader('A');
         a.bus_number = 2;
         f.bus.add_device(a, nullptr);
         f.bus.add_device(reader('B'), nullptr);
     },
     0},
    {"longer_product_rejected",
     [](bus_fixture& f) {
         sim_usb_device_desc a = reader('A');
         a.product = "zelko2";
         f.bus.add_device(a, nullptr);
         f.bus.add_device(reader('B'), nullptr);
     },
     1},
    {"product_case_matters",
     [](bus_fixture& f) {
         sim_usb_device_desc a = reader('A');
         a.product = "Zelko";
         f.bus.add_device(a, nullptr);
     },
     -1},
    {"other_ids_skipped",
     [](bus_fixture& f) {
         sim_usb_device_desc a = reader('A');
         a.product_id = 0x05DD;
         f.bus.add_device(a, nullptr);
         f.bus.add_device(reader('B'), nullptr);
     },
     1},
    {"manufacturer_outside_latin1_no_longer_matches",
     [](bus_fixture& f) {
         sim_usb_device_desc a = reader('A');
         a.manufacturer = std::string("romulet\xE2\x80\xA4invalid"); // U+2024 for the dot
         f.bus.add_device(a, nullptr);
     },
     -1},
    {"strings_only_by_direct_descriptor_read",
     [](bus_fixture& f) { f.bus.set_string_simple_fails(f.bus.add_device(reader('A'), nullptr), true); }, 0},
    {"unreadable_serial_accepted",
     [](bus_fixture& f) {
         int d = f.bus.add_device(reader('A'), nullptr);
         f.bus.set_string_unreadable(d, 3);
     },
     -3},
    {"device_that_cannot_be_opened_skipped",
     [](bus_fixture& f) {
         f.bus.set_open_fails(f.bus.add_device(reader('A'), nullptr), true);
         f.bus.add_device(reader('B'), nullptr);
     },
     1},
    {"lost_device_leaves_the_list",
     [](bus_fixture& f) {
         f.bus.lose_device(f.bus.add_device(reader('A'), nullptr));
         f.bus.add_device(reader('B'), nullptr);
     },
     1},
};

class bus_find : public ::testing::TestWithParam<find_case> {};

TEST_P(bus_find, the_search_takes_the_right_device)
{
    bus_fixture f;
    GetParam().setup(f);
    EXPECT_EQ(f.find(), GetParam().taken);
    EXPECT_EQ(f.bus.open_handles(), 0) << "every inspected device is closed again";
}

INSTANTIATE_TEST_SUITE_P(usb, bus_find, ::testing::ValuesIn(find_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(usb_bus, string_reads_and_what_they_record)
{
    bus_fixture f;
    sim_usb_device_desc d = reader('A');
    d.manufacturer = "caf\xC3\xA9 \xE2\x82\xAC"; // é is Latin-1, € is not
    int dev = f.bus.add_device(d, nullptr);
    usb_dev_handle* h = f.b->open(f.b->context, f.b->get_busses(f.b->context)->devices);
    ASSERT_NE(h, nullptr);
    char text[64];
    EXPECT_EQ(f.b->get_string_simple(f.b->context, h, 1, text, sizeof text), 6);
    EXPECT_STREQ(text, "caf\xE9 ?");
    uint8_t raw[256];
    int n =
        f.b->control_msg(f.b->context, h, 0x80, 6, 0x0301, 0x0409, reinterpret_cast<char*>(raw), 255, 5000);
    ASSERT_EQ(n, 14); // two header bytes and six UTF-16LE units
    EXPECT_EQ(raw[0], 14);
    EXPECT_EQ(raw[1], 3);
    EXPECT_EQ(raw[8], 0xE9);
    EXPECT_EQ(raw[9], 0x00);
    EXPECT_EQ(raw[12], 0xAC);
    EXPECT_EQ(raw[13], 0x20);
    std::vector<sim_usb_event> ev = f.bus.events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, sim_usb_event::kind::string_simple);
    EXPECT_EQ(ev[1].type, sim_usb_event::kind::control);
    EXPECT_EQ(ev[1].value, 0x0301);
    EXPECT_EQ(ev[1].index, 0x0409);
    EXPECT_EQ(ev[1].timeout, 5000);
    EXPECT_EQ(ev[1].device, dev);
    f.b->close(f.b->context, h);
}

TEST(usb_bus, faults_fail_the_nth_vendor_transfer)
{
    struct fault_case {
        sim_fault fault;
        int result;
        bool lost;
    } cases[] = {{sim_fault::error, -EIO, false},
                 {sim_fault::short_transfer, 0, false},
                 {sim_fault::lose_device, -ENODEV, true}};
    for (const fault_case& c : cases) {
        bus_fixture f;
        f.bus.add_device(reader('A'), nullptr);
        usb_dev_handle* h = f.b->open(f.b->context, f.b->get_busses(f.b->context)->devices);
        f.bus.fail_vendor_transfer(2, c.fault);
        uint8_t byte = 0;
        // A device without firmware stalls vendor requests; the fault
        // replaces the second one's outcome.
        EXPECT_EQ(f.b->control_msg(f.b->context, h, 0xC0, 13, 0, 0, reinterpret_cast<char*>(&byte), 1, 4000),
                  -EPIPE);
        int r = f.b->control_msg(f.b->context, h, 0xC0, 13, 0, 0, reinterpret_cast<char*>(&byte), 1, 4000);
        if (c.fault == sim_fault::short_transfer)
            EXPECT_EQ(r, -EIO) << "a stalled request has nothing to shorten";
        else
            EXPECT_EQ(r, c.result);
        EXPECT_NE(std::string(f.b->strerror(f.b->context)), "");
        int later =
            f.b->control_msg(f.b->context, h, 0xC0, 13, 0, 0, reinterpret_cast<char*>(&byte), 1, 4000);
        EXPECT_EQ(later, c.lost ? -ENODEV : -EPIPE);
        f.b->close(f.b->context, h);
        f.b->find_devices(f.b->context);
        EXPECT_EQ(f.b->get_busses(f.b->context)->devices == nullptr, c.lost);
    }
}

TEST(usb_bus, sleeping_advances_the_simulated_clock)
{
    bus_fixture f;
    f.b->sleep_ms(f.b->context, 10);
    f.b->sleep_ms(f.b->context, 25);
    EXPECT_EQ(f.clock.now_us, 35000u);
    std::vector<sim_usb_event> ev = f.bus.events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].type, sim_usb_event::kind::sleep);
    EXPECT_EQ(ev[1].result, 25);
}

} // namespace
