// The simulated reader's firmware: answers the vendor control requests the
// host sends on endpoint 0 by driving the cartridge's two buses.
//
// The requests are those of reader/usb_protocol.h. Every OUT data stage
// arrives XORed with the OUT mask and is unmasked on a copy. A request with the wrong direction, bus selector or length is
// stalled (-EPIPE), as is programming, erasing or an ID read on a bus that
// was never configured.
//
// Flash programming runs in the reader, not on the host: a program request
// issues, for every byte that is not 0xFF, the unlock cycles AA to the
// 0x5555 command address and 55 to the 0x2AAA one, then A0 and the data
// byte at the block address, waiting (data polling) until the chip has finished
// before the next byte. A page size from 2 to 255 in the configuration
// selects page writes instead: one unlock and A0 per page, then the whole
// page. With the retry flag a byte (or page) that does not read back as
// written is programmed once more. Erase is the six-cycle chip erase;
// wValue, the address the host sends with it, is not needed. The ID read
// enters autoselect (AA, 55, 90), reads the 0x0000 command address and the
// byte after it, and leaves with AA, 55, F0. A program or erase request
// returns at once and the bus reports busy until the chip is done; a new
// request on a busy bus is queued behind the running one. Time is the
// simulated clock: the firmware schedules the cycles of each byte at the
// moment the previous one completes.
#pragma once

#include <cstdint>

#include "reader/usb_protocol.h"
#include "sim_board.h"
#include "sim_clock.h"

struct sim_flash_config {
    bool valid = false;
    uint16_t command_0000 = 0;
    uint16_t command_2aaa = 0;
    uint16_t command_5555 = 0;
    uint16_t pagesize = 0;
    bool retry = false;
};

// Faults of the cartridge's contacts, seen by every read the host makes
// (the board itself is not touched, so writes and flash work as before).
struct sim_read_faults {
    // The chance, per byte read, that `flaky_line` reads the wrong level: a
    // dirty or loose contact.
    double flaky_rate = 0;
    int flaky_line = 3;
    // Bytes read before the line starts to flicker (a contact that fails
    // once the cartridge has warmed up, after the first checks passed).
    uint64_t flaky_after = 0;
    // A data line that always reads `stuck_level` on bus `stuck_bus`
    // (usb_protocol::bus_cpu or bus_ppu; bus_none for no stuck line).
    int stuck_bus = usb_protocol::bus_none;
    int stuck_line = 0;
    int stuck_level = 0;
    // An empty slot whose data lines hold their last value, as on a console:
    // CPU reads return the high byte of the address (the last byte the bus
    // carried), PPU reads the pull-ups' 0xFF. Only without a board.
    bool open_bus = false;
};

class sim_firmware {
public:
    // `board` may be null: no cartridge inserted. The data lines then float
    // and every read returns noise, so a bus-stability check fails as it
    // does on the hardware; writes go nowhere.
    sim_firmware(sim_board* board, sim_clock& clock, uint8_t out_mask);

    // One vendor control transfer. Returns the bytes transferred (0 for no
    // data stage) or a negative errno value.
    int control(int requesttype, int request, int value, int index, uint8_t* data, int size);

    const sim_flash_config& flash_config(int bus) const
    {
        return m_config[bus == usb_protocol::bus_ppu ? 1 : 0];
    }
    bool bus_busy(int bus);
    uint8_t out_mask() const { return m_mask; }
    void set_board(sim_board* board) { m_board = board; }
    void set_read_faults(const sim_read_faults& faults) { m_faults = faults; }

private:
    uint8_t read(int bus, uint16_t address);
    void write(int bus, uint16_t address, uint8_t value);
    flash_chip* chip(int bus);
    // Moves the clock to when the bus's chip is free, so cycles issued now
    // happen after the running operation (the caller rewinds the clock).
    void wait_chip(int bus);
    void unlock(int bus, uint8_t command);
    void program_block(int bus, uint16_t address, const uint8_t* data);
    void erase(int bus);
    void flash_id(int bus, uint8_t* out);
    uint32_t noise();
    // The read faults applied to bytes the bus returned.
    void spoil(int bus, uint8_t* data, int size);

    sim_board* m_board;
    sim_clock& m_clock;
    uint8_t m_mask;
    sim_flash_config m_config[2];
    uint32_t m_noise = 0x2545F491; // xorshift state for a floating bus and flaky lines
    sim_read_faults m_faults;
    uint64_t m_bytes_read = 0;
};
