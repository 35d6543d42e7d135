// The simulated reader's cost per 256-byte request, in three layers:
//  - firmware: sim_firmware::control on an MMC3 board, no USB at all;
//  - bus: the simulated bus's control transfer (lock, record, route);
//  - driver: usb_reader reads of whole MiBs through the installed bus, the
//    path every simulated job takes.
// Also flash programming through the driver with instant chips. Prints
// requests per second and CPU time per request and per MiB.
//   sim_request_bench [MiB per run]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "reader/reader.h"
#include "reader/sim/sim_reader.h"

namespace {

struct figures {
    double wall_s, cpu_s;
};

figures measure(const std::function<void()>& work)
{
    auto t0 = std::chrono::steady_clock::now();
    std::clock_t c0 = std::clock();
    work();
    std::clock_t c1 = std::clock();
    auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), double(c1 - c0) / CLOCKS_PER_SEC};
}

void report(const char* what, long requests, double mib, figures f)
{
    std::printf("%-34s %9.0f requests/s  %7.3f us CPU/request  %8.2f ms CPU/MiB\n", what, requests / f.wall_s,
                f.cpu_s * 1e6 / requests, mib > 0 ? f.cpu_s * 1e3 / mib : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    int mib = argc > 1 ? std::atoi(argv[1]) : 16;
    if (mib <= 0) mib = 16;
    const long requests = mib * 4096L;

    sim_cartridge_setup setup;
    setup.mapper = 4;
    setup.prg.assign(0x80000, 0x5A);
    setup.chr.assign(0x40000, 0xA5);
    sim_options options;
    options.time_scale = 0;
    std::string error;
    auto session = sim_session_build(setup, options, &error);
    if (!session) {
        std::fprintf(stderr, "no simulated cartridge: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> buffer(256);

    figures fw = measure([&] {
        for (long i = 0; i < requests; ++i)
            session->firmware().control(0xC0, 3, 0x8000 + (i & 0x7F) * 0x100, 0, buffer.data(), 256);
    });
    report("firmware + board, 256-byte read", requests, mib, fw);

    const usb_backend* b = session->bus().backend();
    b->find_devices(b->context);
    usb_dev_handle* h = b->open(b->context, b->get_busses(b->context)->devices);
    figures bus = measure([&] {
        for (long i = 0; i < requests; ++i)
            b->control_msg(b->context, h, 0xC0, 3, 0x8000, 0, reinterpret_cast<char*>(buffer.data()), 256,
                           4000);
    });
    b->close(b->context, h);
    session->bus().clear_events();
    report("simulated bus transfer", requests, mib, bus);

    reader_handle* r = usb_reader.open(error_raise, nullptr);
    if (!r) {
        std::fprintf(stderr, "the USB driver did not find the simulated reader\n");
        return 1;
    }
    std::vector<uint8_t> mib_buffer(0x100000);
    figures drv = measure([&] {
        for (int m = 0; m < mib; ++m) {
            for (int part = 0; part < 32; ++part)
                usb_reader.cpu.read(r, &null_progress, 0x8000, 0x8000, mib_buffer.data() + part * 0x8000);
            session->bus().clear_events();
        }
    });
    report("usb_reader read through the bus", requests, mib, drv);
    usb_reader.close(r);

    // Flash: a 512 KiB chip programmed through the driver, instant chip.
    sim_cartridge_setup flash;
    flash.mapper = 0;
    flash.prg_flash = flash_chip_model_find("AM29F040B");
    flash.chr_flash = flash_chip_model_find("AM29F040B");
    session.reset();
    session = sim_session_build(flash, options, &error);
    r = usb_reader.open(error_raise, nullptr);
    std::vector<uint8_t> image(0x8000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    usb_reader.cpu.flash_config(r, 0x8000, 0xAAAA, 0xD555, 0x100, 0);
    const int rounds = 16;
    figures fl = measure([&] {
        for (int k = 0; k < rounds; ++k) {
            usb_reader.cpu.flash_erase(r, 0xAAAA, flash_wait::poll);
            usb_reader.cpu.flash_program(r, &null_progress, 0x8000, 0x8000, image.data(), flash_wait::blocks,
                                         0);
            session->bus().clear_events();
        }
    });
    report("flash program (1 block/request)", rounds * 128L, rounds / 32.0, fl);
    usb_reader.close(r);
    return 0;
}
