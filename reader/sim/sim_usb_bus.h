// A simulated USB bus behind the driver's USB seam (usb_backend).
//
// It holds libusb 0.1 style bus and device lists with descriptors and
// string descriptors, routes vendor control transfers of a device to its
// firmware (a device without firmware stalls them), answers standard
// GET_DESCRIPTOR requests for strings, and records every control transfer
// and sleep for tests. Sleeping advances the simulated clock; with a
// `real_sleep` factor above 0 it also really sleeps that share of the time.
//
// Fault injection (libusb's error conventions: negative errno values, and
// usb_strerror's text describing the last failure):
// - the Nth vendor transfer from now fails with an error, returns short,
//   or loses the device;
// - a lost device fails every later transfer, cannot be opened, and leaves
//   the device list at the next rescan, as an unplugged one does;
// - string reads may fail through usb_get_string_simple only (the direct
//   descriptor read still works), or for one index altogether;
// - a device's strings are set freely (a wrong product, a manufacturer with
//   characters outside Latin-1, written as UTF-8).
//
// The bus is safe to use from one job's worker thread while a test or front
// holds it; every entry point takes the bus's lock.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <usb.h>

#include "reader/usb_backend.h"
#include "reader/usb_ids.h"
#include "sim_clock.h"

class sim_firmware;

struct sim_usb_device_desc {
    uint16_t vendor_id = usb_ids::vendor_id;
    uint16_t product_id = usb_ids::product_id;
    // UTF-8. An empty string gives descriptor index 0 (no string).
    std::string manufacturer = usb_ids::default_vendor_name;
    std::string product = usb_ids::product_name;
    std::string serial = "SIM-0001";
    int bus_number = 1; // devices on the same bus number share a usb_bus
};

struct sim_usb_event {
    // control: a usb_control_msg; string_simple: a usb_get_string_simple
    // (value = index, data = the text); sleep: the seam's sleep_ms.
    enum class kind { control, string_simple, sleep };
    kind type = kind::control;
    int device = -1; // index from add_device
    int requesttype = 0, request = 0, value = 0, index = 0, length = 0, timeout = 0;
    std::vector<uint8_t> data; // OUT: as sent (masked); IN: as returned
    int result = 0;            // what the call returned; sleep: the ms
};

enum class sim_fault { error, short_transfer, lose_device };

class sim_usb_bus {
public:
    explicit sim_usb_bus(sim_clock& clock);
    ~sim_usb_bus();
    sim_usb_bus(const sim_usb_bus&) = delete;
    sim_usb_bus& operator=(const sim_usb_bus&) = delete;

    // Plugs in a device; `firmware` (not owned, may be null) answers its
    // vendor requests. Returns the device index.
    int add_device(const sim_usb_device_desc& desc, sim_firmware* firmware);

    // The seam: install with usb_backend_install(bus.backend()).
    const usb_backend* backend() const { return &m_backend; }

    // Faults.
    void fail_vendor_transfer(int nth, sim_fault fault);
    void lose_device(int device);
    void set_string_simple_fails(int device, bool fails);
    void set_string_unreadable(int device, int string_index);
    void set_open_fails(int device, bool fails);
    void set_real_sleep(double factor);
    // The time one vendor transfer takes on the simulated clock: `request_us`
    // plus `byte_us` per data byte (0 and 0 at first: transfers are
    // instant). With a real_sleep factor above 0 the transfer also really
    // takes that share of the time, against a running deadline, so that a
    // long job keeps the pace without the overshoot of each sleep adding up
    // (a host more than 5 ms behind the deadline starts a new one).
    void set_transfer_time(double request_us, double byte_us);
    // Called (outside the bus lock) after the device's last open handle is
    // closed: the end of a job.
    void set_close_hook(std::function<void(int device)> hook);

    // The bus keeps the most recent `limit` events (65536 at first), so a
    // long session does not grow without end; 0 records nothing.
    void set_event_limit(size_t limit);
    std::vector<sim_usb_event> events() const;
    std::vector<sim_usb_event> controls() const; // control transfers only
    void clear_events();
    int open_handles() const;
    int vendor_transfers() const;

private:
    struct device;
    struct handle;
    friend struct sim_usb_calls;

    void relink();
    device* find(struct usb_device* dev);
    int fail(int code, const char* what);
    int string_descriptor(device& d, int index, uint8_t* out, int size);
    int get_string_simple(handle* h, int index, char* buf, size_t buflen);
    int control_msg(handle* h, int requesttype, int request, int value, int index, char* bytes, int size,
                    int timeout);

    mutable std::mutex m_lock;
    sim_clock& m_clock;
    usb_backend m_backend;
    std::vector<std::unique_ptr<device>> m_devices;
    std::vector<std::unique_ptr<struct usb_bus>> m_busses;
    std::vector<handle*> m_handles;
    void record(sim_usb_event&& e);

    std::deque<sim_usb_event> m_events;
    size_t m_event_limit = 65536;
    std::string m_error;
    int m_fault_countdown = 0;
    sim_fault m_fault = sim_fault::error;
    int m_vendor_transfers = 0;
    double m_real_sleep = 0;
    double m_request_us = 0, m_byte_us = 0;
    std::chrono::steady_clock::time_point m_transfer_deadline{};
    std::function<void(int)> m_close_hook;
};
