// The real USB library behind the backend seam, and the process-wide choice
// of backend.
#include "usb_backend.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void lib_init(void*)
{
    usb_init();
}
int lib_find_busses(void*)
{
    return usb_find_busses();
}
int lib_find_devices(void*)
{
    return usb_find_devices();
}
struct usb_bus* lib_get_busses(void*)
{
    return usb_get_busses();
}
usb_dev_handle* lib_open(void*, struct usb_device* dev)
{
    return usb_open(dev);
}
int lib_close(void*, usb_dev_handle* h)
{
    return usb_close(h);
}

int lib_get_string_simple(void*, usb_dev_handle* h, int index, char* buf, size_t buflen)
{
    return usb_get_string_simple(h, index, buf, buflen);
}

int lib_control_msg(void*, usb_dev_handle* h, int requesttype, int request, int value, int index, char* bytes,
                    int size, int timeout)
{
    return usb_control_msg(h, requesttype, request, value, index, bytes, size, timeout);
}

const char* lib_strerror(void*)
{
    return usb_strerror();
}

void lib_sleep_ms(void*, int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<const usb_backend*> g_backend{&libusb_backend};

} // namespace

const usb_backend libusb_backend = {
    nullptr,         lib_init,     lib_find_busses, lib_find_devices,
    lib_get_busses,  lib_open,     lib_close,       lib_get_string_simple,
    lib_control_msg, lib_strerror, lib_sleep_ms,
};

const usb_backend* usb_backend_install(const usb_backend* backend)
{
    return g_backend.exchange(backend ? backend : &libusb_backend);
}

const usb_backend* usb_backend_current()
{
    return g_backend.load();
}
