// The dummy reader: a stand-in that needs no hardware. It echoes the short
// CPU writes a board script makes (its mapper register writes), fills reads
// with fixed patterns and sleeps to keep roughly the real reader's pace, so
// that scripts and jobs run end to end without a cartridge. What a flash
// job programs is kept at its bus addresses and read back there, so that a
// compare against the dummy passes. It never fails; only a stop request
// (reader_stop_watch) ends an operation early.
#include "reader.h"

#include <array>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace {

// The CPU addresses of the work RAM the dummy reader keeps.
constexpr int32_t wram_start = 0x6000;
constexpr int32_t wram_end = 0x8000;
constexpr int16_t wram_unwritten = -1;

struct dummy_handle {
    error_raise_fn raise;    // kept for the stop request only
    const message_sink* log; // receives the echoed CPU writes; may be null
    // Each work-RAM byte the CPU wrote since open, or wram_unwritten (such a
    // byte reads as the fixed patterns).
    std::array<int16_t, wram_end - wram_start> wram;
    // The last byte programmed at each bus address since open or the bus's
    // last erase (CPU, PPU), or wram_unwritten.
    std::array<std::array<int16_t, 0x10000>, 2> flash;
};

dummy_handle* handle_of(reader_handle* h)
{
    return reinterpret_cast<dummy_handle*>(h);
}

constexpr int32_t read_step = 512;
constexpr uint8_t read_fill = 0x02;      // every whole 512-byte step
constexpr uint8_t read_tail_fill = 0x21; // the last, shorter step
constexpr int write_ms = 4;
constexpr int read_step_ms = 10;
constexpr int erase_ms = 10;
constexpr int program_ms = 20;
constexpr int32_t program_accounted = 512;
constexpr int32_t echo_limit = 8; // longer CPU writes are data, not register writes

// Sleeps unless the job is being stopped; false (after telling the
// callback) when it is.
bool paced(dummy_handle* d, int ms)
{
    if (reader_stop_requested()) {
        if (d->raise != nullptr) d->raise(reader_stop_text);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

void progress_add(const progress_control* progress, int delta)
{
    const progress_control* p = progress ? progress : &null_progress;
    p->value_add(p->gauge, p->label, delta);
}

reader_handle* dummy_open(error_raise_fn raise, const message_sink* log)
{
    dummy_handle* d = new dummy_handle{raise, log, {}, {}};
    d->wram.fill(wram_unwritten);
    for (auto& bus : d->flash) bus.fill(wram_unwritten);
    return reinterpret_cast<reader_handle*>(d);
}

void dummy_close(reader_handle* h)
{
    delete handle_of(h);
}

void dummy_init(reader_handle*) {}

void dummy_flash_status(reader_handle*, uint8_t status[2])
{
    status[0] = 0;
    status[1] = 0;
}

uint8_t dummy_vram_connection(reader_handle*)
{
    return 0;
}

// The address is ignored: every read gets the same patterns.
void dummy_read(reader_handle* h, const progress_control* progress, int32_t, int32_t length, uint8_t* buffer)
{
    int32_t left = length;
    while (left >= read_step) {
        if (!paced(handle_of(h), read_step_ms)) return;
        std::memset(buffer, read_fill, read_step);
        progress_add(progress, read_step);
        buffer += read_step;
        left -= read_step;
    }
    if (left > 0) {
        std::memset(buffer, read_tail_fill, static_cast<size_t>(left));
        progress_add(progress, left);
    }
}

void kept_bytes(const dummy_handle* d, int bus, int32_t address, int32_t length, uint8_t* buffer)
{
    for (int32_t i = 0; i < length; ++i) {
        const int16_t b = d->flash[static_cast<size_t>(bus)][static_cast<size_t>((address + i) & 0xFFFF)];
        if (b != wram_unwritten) buffer[i] = static_cast<uint8_t>(b);
    }
}

// Reads the fixed patterns, with the work-RAM and flash bytes written since
// open in their places.
void dummy_cpu_read(reader_handle* h, const progress_control* progress, int32_t address, int32_t length,
                    uint8_t* buffer)
{
    dummy_read(h, progress, address, length, buffer);
    const dummy_handle* d = handle_of(h);
    kept_bytes(d, 0, address, length, buffer);
    for (int32_t i = 0; i < length; ++i) {
        const int32_t a = address + i;
        if (a >= wram_start && a < wram_end && d->wram[a - wram_start] != wram_unwritten)
            buffer[i] = static_cast<uint8_t>(d->wram[a - wram_start]);
    }
}

void dummy_ppu_read(reader_handle* h, const progress_control* progress, int32_t address, int32_t length,
                    uint8_t* buffer)
{
    dummy_read(h, progress, address, length, buffer);
    kept_bytes(handle_of(h), 1, address, length, buffer);
}

void dummy_cpu_write(reader_handle* h, int32_t address, int32_t length, const uint8_t* data)
{
    dummy_handle* d = handle_of(h);
    for (int32_t i = 0; i < length; ++i) {
        const int32_t a = address + i;
        if (a >= wram_start && a < wram_end) d->wram[a - wram_start] = data[i];
    }
    if (length <= echo_limit && d->log != nullptr) {
        for (int32_t i = 0; i < length; ++i)
            d->log->print(d->log->object, " cpu_write $%04x <- $%02x\n", address + i, data[i]);
    }
    paced(d, write_ms);
}

void dummy_ppu_write(reader_handle* h, int32_t, int32_t, const uint8_t*)
{
    paced(handle_of(h), write_ms);
}

void dummy_flash_config(reader_handle*, int32_t, int32_t, int32_t, int32_t, uint8_t) {}

template <int Bus> void dummy_flash_erase(reader_handle* h, int32_t, flash_wait wait)
{
    handle_of(h)->flash[Bus].fill(wram_unwritten);
    if (wait == flash_wait::poll) paced(handle_of(h), erase_ms);
}

// Accounts 512 bytes whatever it is given, as the jobs' pacing expects, and
// keeps them (at most `length`; the jobs hand 512 readable bytes).
template <int Bus>
int32_t dummy_flash_program(reader_handle* h, const progress_control* progress, int32_t address,
                            int32_t length, const uint8_t* data, flash_wait wait, uint8_t)
{
    if (wait == flash_wait::poll && !paced(handle_of(h), program_ms)) return 0;
    auto& kept = handle_of(h)->flash[Bus];
    const int32_t n = data ? (length < program_accounted ? length : program_accounted) : 0;
    for (int32_t i = 0; i < n; ++i) kept[static_cast<size_t>((address + i) & 0xFFFF)] = data[i];
    progress_add(progress, program_accounted);
    return program_accounted;
}

void dummy_flash_id(reader_handle*, uint8_t id[2])
{
    id[0] = 0;
    id[1] = 0;
}

} // namespace

const reader_driver dummy_reader = {
    "dummy",
    dummy_open,
    dummy_close,
    dummy_init,
    dummy_flash_status,
    dummy_vram_connection,
    {dummy_cpu_read, dummy_cpu_write, dummy_flash_config, dummy_flash_erase<0>, dummy_flash_program<0>,
     dummy_flash_id},
    {dummy_ppu_read, dummy_ppu_write, dummy_flash_config, dummy_flash_erase<1>, dummy_flash_program<1>,
     dummy_flash_id},
};
