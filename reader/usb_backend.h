// The one layer through which the USB driver reaches the USB library.
//
// Each member mirrors one libusb 0.1 call (same arguments and results, plus a
// context pointer first), so the real backend is a line per call and a
// simulated bus can stand in for the library in tests and for the simulated
// reader. The driver never calls libusb directly.
#pragma once

#include <cstddef>

#include <usb.h>

struct usb_backend {
    void* context;
    void (*init)(void* ctx);
    int (*find_busses)(void* ctx);
    int (*find_devices)(void* ctx);
    struct usb_bus* (*get_busses)(void* ctx);
    usb_dev_handle* (*open)(void* ctx, struct usb_device* dev);
    int (*close)(void* ctx, usb_dev_handle* h);
    int (*get_string_simple)(void* ctx, usb_dev_handle* h, int index, char* buf, size_t buflen);
    int (*control_msg)(void* ctx, usb_dev_handle* h, int requesttype, int request, int value, int index,
                       char* bytes, int size, int timeout);
    const char* (*strerror)(void* ctx);
    // The driver's busy-poll sleep; a simulation may advance its own clock.
    void (*sleep_ms)(void* ctx, int ms);
};

// The real library.
extern const usb_backend libusb_backend;

// The backend the USB driver uses, libusb_backend until replaced. Installing
// returns the previous one. One backend serves the whole process; install it
// before a job opens the reader, never while one runs. Installing null puts
// libusb_backend back. An open handle keeps the backend it was opened with.
const usb_backend* usb_backend_install(const usb_backend* backend);
const usb_backend* usb_backend_current();
