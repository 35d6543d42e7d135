// What the USB driver itself costs per request: reads, masked writes and
// flash blocks through the real driver code over a backend that answers
// every request at once, so that all the time measured is the host's own
// (chunking, masking, progress, the backend call). Prints requests per
// second, wall and CPU time per request, and CPU time per MiB moved.
//   reader_request_bench [MiB per run] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "reader/reader.h"
#include "reader/usb_backend.h"
#include "reader/usb_ids.h"
#include "reader/usb_settings.h"

namespace {

// One reader on one bus; every request succeeds in full at once. IN data
// get one byte written so that the transfer is not free of memory traffic.
struct instant_bus {
    struct usb_bus bus {};
    struct usb_device device {};
    long requests = 0;

    static instant_bus* self(void* ctx) { return static_cast<instant_bus*>(ctx); }
    static void init(void*) {}
    static int find(void*) { return 1; }
    static struct usb_bus* busses(void* ctx) { return &self(ctx)->bus; }
    static usb_dev_handle* open(void* ctx, struct usb_device*)
    {
        return reinterpret_cast<usb_dev_handle*>(ctx);
    }
    static int close(void*, usb_dev_handle*) { return 0; }
    static int string(void*, usb_dev_handle*, int index, char* buf, size_t buflen)
    {
        const char* text = index == 1   ? usb_ids::default_vendor_name
                           : index == 2 ? usb_ids::product_name
                                        : "";
        std::snprintf(buf, buflen, "%s", text);
        return static_cast<int>(std::strlen(buf));
    }
    static int control(void* ctx, usb_dev_handle*, int type, int, int, int, char* bytes, int size, int)
    {
        ++self(ctx)->requests;
        if ((type & 0x80) && size > 0) bytes[0] = static_cast<char>(size);
        return size;
    }
    static const char* error(void*) { return "no error"; }
    static void sleep(void*, int) {}

    usb_backend backend{this, init, find, find, busses, open, close, string, control, error, sleep};

    instant_bus()
    {
        bus.devices = &device;
        device.bus = &bus;
        device.descriptor.idVendor = usb_ids::vendor_id;
        device.descriptor.idProduct = usb_ids::product_id;
        device.descriptor.iManufacturer = 1;
        device.descriptor.iProduct = 2;
    }
};

// A gauge as cheap as a real one can be: it only adds.
void count_add(void* gauge, void*, int delta)
{
    *static_cast<long*>(gauge) += delta;
}
void no_range(void*, int) {}
void no_value(void*, void*, int) {}
void no_label(void*, const char*, ...) {}

double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct figures {
    double wall_ns_per_request;
    double cpu_ns_per_request;
    double cpu_ms_per_mib;
    double requests_per_second;
};

// Runs `pass` (which moves `mib` MiB) `runs` times and keeps the median run.
figures measure(instant_bus& bus, int mib, int runs, const std::function<void()>& pass)
{
    std::vector<figures> all;
    for (int r = 0; r < runs; ++r) {
        bus.requests = 0;
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = cpu_seconds();
        pass();
        const double cpu = cpu_seconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double n = static_cast<double>(bus.requests);
        all.push_back({wall / n * 1e9, cpu / n * 1e9, cpu * 1e3 / mib, n / wall});
    }
    std::sort(all.begin(), all.end(), [](const figures& a, const figures& b) {
        return a.wall_ns_per_request < b.wall_ns_per_request;
    });
    return all[all.size() / 2];
}

void report(const char* what, const figures& f)
{
    std::printf("%-34s %12.0f requests/s  %7.1f ns wall  %7.1f ns CPU per request  %7.3f ms CPU per MiB\n",
                what, f.requests_per_second, f.wall_ns_per_request, f.cpu_ns_per_request, f.cpu_ms_per_mib);
}

} // namespace

int main(int argc, char** argv)
{
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    instant_bus bus;
    usb_backend_install(&bus.backend);
    usb_reader_configure(nullptr, -1);
    reader_handle* h = usb_reader.open(error_raise, nullptr);
    if (h == nullptr) {
        std::printf("the driver did not find the instant reader\n");
        return 1;
    }

    // Calls of 32 KiB, the size of a typical program ROM bank read.
    const int32_t call = 0x8000;
    const int calls = mib * (1 << 20) / call;
    std::vector<uint8_t> buffer(call, 0x5A);
    long progressed = 0;
    const progress_control progress = {&progressed, nullptr, no_range, no_value, count_add, no_label};

    std::printf("USB driver host cost, 256-byte requests, %d MiB per run, median of %d runs\n", mib, runs);
    report("read (IN, progress per request)", measure(bus, mib, runs, [&] {
               for (int i = 0; i < calls; ++i) usb_reader.cpu.read(h, &progress, 0x8000, call, buffer.data());
           }));
    report("write (OUT, masked copy)", measure(bus, mib, runs, [&] {
               for (int i = 0; i < calls; ++i) usb_reader.ppu.write(h, 0x0000, call, buffer.data());
           }));
    report("flash_program loop (masked blocks)", measure(bus, mib, runs, [&] {
               for (int i = 0; i < calls; ++i)
                   usb_reader.cpu.flash_program(h, &progress, 0x8000, call, buffer.data(), flash_wait::blocks,
                                                1);
           }));
    report("flash_program single block", measure(bus, mib, runs, [&] {
               for (int i = 0; i < calls * (call / 256); ++i)
                   usb_reader.cpu.flash_program(h, &progress, 0x8000, 256, buffer.data(), flash_wait::none,
                                                1);
           }));
    std::printf("target: under 5000 ns of host time per request\n");

    usb_reader.close(h);
    usb_backend_install(nullptr);
    return progressed > 0 ? 0 : 1;
}
