#include "sim_firmware.h"

#include <cerrno>
#include <vector>

#include "reader/usb_protocol.h"

using namespace usb_protocol;

namespace {

bool one_bus(int index)
{
    return index == bus_cpu || index == bus_ppu;
}

// Restores the clock when the firmware's own scheduling is done: the host
// sees the request return at once, the chip stays busy into the future.
struct clock_rewind {
    sim_clock& clock;
    uint64_t start;
    explicit clock_rewind(sim_clock& c) : clock(c), start(c.now_us) {}
    ~clock_rewind() { clock.now_us = start; }
};

} // namespace

sim_firmware::sim_firmware(sim_board* board, sim_clock& clock, uint8_t out_mask)
    : m_board(board), m_clock(clock), m_mask(out_mask)
{
}

uint32_t sim_firmware::noise()
{
    m_noise ^= m_noise << 13;
    m_noise ^= m_noise >> 17;
    m_noise ^= m_noise << 5;
    return m_noise;
}

void sim_firmware::spoil(int bus, uint8_t* data, int size)
{
    if (m_faults.flaky_rate > 0) {
        const uint8_t line = static_cast<uint8_t>(1u << (m_faults.flaky_line & 7));
        const double scale = 1.0 / 4294967296.0;
        for (int i = 0; i < size; ++i)
            if (m_bytes_read + static_cast<uint64_t>(i) >= m_faults.flaky_after &&
                noise() * scale < m_faults.flaky_rate)
                data[i] ^= line;
    }
    m_bytes_read += static_cast<uint64_t>(size);
    if (m_faults.stuck_bus == bus) {
        const uint8_t line = static_cast<uint8_t>(1u << (m_faults.stuck_line & 7));
        for (int i = 0; i < size; ++i)
            data[i] = m_faults.stuck_level ? data[i] | line : data[i] & static_cast<uint8_t>(~line);
    }
}

uint8_t sim_firmware::read(int bus, uint16_t address)
{
    if (!m_board) {
        if (m_faults.open_bus) return bus == bus_cpu ? static_cast<uint8_t>(address >> 8) : 0xFF;
        return static_cast<uint8_t>(noise() >> 11);
    }
    return bus == bus_cpu ? m_board->cpu_read(address) : m_board->ppu_read(address);
}

void sim_firmware::write(int bus, uint16_t address, uint8_t value)
{
    if (!m_board) return;
    if (bus == bus_cpu)
        m_board->cpu_write(address, value);
    else
        m_board->ppu_write(address, value);
}

flash_chip* sim_firmware::chip(int bus)
{
    if (!m_board) return nullptr;
    return bus == bus_cpu ? m_board->prg().chip() : m_board->chr().chip();
}

bool sim_firmware::bus_busy(int bus)
{
    flash_chip* c = chip(bus);
    return c && c->busy();
}

void sim_firmware::wait_chip(int bus)
{
    flash_chip* c = chip(bus);
    if (c && c->busy()) m_clock.now_us = c->busy_until();
}

void sim_firmware::unlock(int bus, uint8_t command)
{
    const sim_flash_config& cfg = flash_config(bus);
    write(bus, cfg.command_5555, 0xAA);
    write(bus, cfg.command_2aaa, 0x55);
    write(bus, cfg.command_5555, command);
}

void sim_firmware::program_block(int bus, uint16_t address, const uint8_t* data)
{
    const sim_flash_config& cfg = flash_config(bus);
    clock_rewind rewind(m_clock);
    int page = cfg.pagesize > 1 && cfg.pagesize < 256 ? cfg.pagesize : 1;
    for (int at = 0; at < 256; at += page) {
        int n = page < 256 - at ? page : 256 - at;
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool blank = true;
            for (int i = 0; i < n; ++i) blank = blank && data[at + i] == 0xFF;
            if (page == 1 && blank) break; // an erased byte needs no programming
            wait_chip(bus);
            unlock(bus, 0xA0);
            for (int i = 0; i < n; ++i) write(bus, static_cast<uint16_t>(address + at + i), data[at + i]);
            if (!cfg.retry || attempt == 1) break;
            wait_chip(bus);
            bool same = true;
            for (int i = 0; i < n; ++i)
                same = same && read(bus, static_cast<uint16_t>(address + at + i)) == data[at + i];
            if (same) break;
        }
    }
}

void sim_firmware::erase(int bus)
{
    clock_rewind rewind(m_clock);
    wait_chip(bus);
    unlock(bus, 0x80);
    unlock(bus, 0x10);
}

void sim_firmware::flash_id(int bus, uint8_t* out)
{
    clock_rewind rewind(m_clock);
    const sim_flash_config& cfg = flash_config(bus);
    wait_chip(bus);
    unlock(bus, 0x90);
    out[0] = read(bus, cfg.command_0000);
    out[1] = read(bus, static_cast<uint16_t>(cfg.command_0000 + 1));
    unlock(bus, 0xF0);
}

int sim_firmware::control(int requesttype, int request, int value, int index, uint8_t* data, int size)
{
    if (size < 0 || size > data_max || (size > 0 && !data)) return -EPIPE;
    uint16_t address = static_cast<uint16_t>(value);
    bool out = requesttype == request_type_out;
    if (!out && requesttype != request_type_in) return -EPIPE;
    std::vector<uint8_t> plain;
    if (out) {
        plain.assign(data, data + size);
        for (uint8_t& b : plain) b ^= m_mask;
    }
    switch (request) {
    case request_start:
        if (!out || size != 0) return -EPIPE;
        m_config[0] = m_config[1] = sim_flash_config{};
        return 0;
    case request_cpu_read:
    case request_ppu_read:
        if (out || index != bus_none) return -EPIPE;
        if (!m_board) {
            for (int i = 0; i < size; ++i)
                data[i] =
                    read(request == request_cpu_read ? bus_cpu : bus_ppu, static_cast<uint16_t>(address + i));
        } else if (request == request_cpu_read) {
            m_board->cpu_read_block(address, data, size);
        } else {
            m_board->ppu_read_block(address, data, size);
        }
        spoil(request == request_cpu_read ? bus_cpu : bus_ppu, data, size);
        return size;
    case request_cpu_write:
    case request_ppu_write:
        if (!out || index != bus_none) return -EPIPE;
        for (int i = 0; i < size; ++i)
            write(request == request_cpu_write ? bus_cpu : bus_ppu, static_cast<uint16_t>(address + i),
                  plain[i]);
        return size;
    case request_flash_status:
        if (out) return -EPIPE;
        if (one_bus(index) && size == 1) {
            data[0] = bus_busy(index) ? 1 : 0;
            return 1;
        }
        if (index == bus_both && size == 2) {
            data[0] = bus_busy(bus_cpu) ? 1 : 0;
            data[1] = bus_busy(bus_ppu) ? 1 : 0;
            return 2;
        }
        return -EPIPE;
    case request_flash_config: {
        if (!out || !one_bus(index) || size != flash_config_size) return -EPIPE;
        sim_flash_config& cfg = m_config[index == bus_ppu ? 1 : 0];
        auto word = [&](int at) { return static_cast<uint16_t>(plain[at] | plain[at + 1] << 8); };
        cfg.command_0000 = word(0);
        cfg.command_2aaa = word(2);
        cfg.command_5555 = word(4);
        cfg.pagesize = word(6);
        cfg.retry = plain[8] == 1;
        cfg.valid = true;
        return flash_config_size;
    }
    case request_flash_program:
        if (!out || !one_bus(index) || size != flash_block_size || !flash_config(index).valid) return -EPIPE;
        program_block(index, address, plain.data());
        return flash_block_size;
    case request_flash_erase:
        if (!out || !one_bus(index) || size != 0 || !flash_config(index).valid) return -EPIPE;
        erase(index);
        return 0;
    case request_flash_id:
        if (out || !one_bus(index) || size != flash_id_size || !flash_config(index).valid) return -EPIPE;
        flash_id(index, data);
        return flash_id_size;
    case request_vram_connection:
        if (out || size != 1) return -EPIPE;
        data[0] = m_board ? m_board->wiring() : 0;
        return 1;
    default:
        return -EPIPE;
    }
}
