// The simulated cartridge board: the base of every board model.
//
// A board owns the cartridge's memories (program memory on the CPU bus,
// character memory on the PPU bus, work RAM at $6000-$7FFF) and maps them
// through banks that its registers select. Each board class only says its
// page sizes, its power-on state and what its register writes do; the base
// does the mapping, work RAM, character RAM, open bus and the wiring byte.
//
// Open bus: the reader drives only the address lines, so when nothing on
// the cartridge answers, the data lines keep the last value that was on them
// (read or written) on that bus.
//
// Flash boards: when the program memory is a flash chip, a CPU write in
// $8000-$FFFF is a write cycle of the chip at the offset the current banks
// map the address to (its high address lines come from the bank register),
// and it also reaches the mapper's registers, which latch at the end of the
// cycle. A board may keep the two apart (`flash_write_enabled`,
// `register_write_enabled`), as reflashable boards do to stop command cycles
// from switching banks. Character flash sees PPU writes in $0000-$1FFF the
// same way. So a board script unlocks and programs any bank by selecting the
// bank whose page the command and data cycles must hit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim_memory.h"

class sim_board {
public:
    virtual ~sim_board() = default;

    // Takes the memories and powers the board on.
    void install(sim_memory prg, sim_memory chr, sim_memory wram, int mirroring);
    // Power-on state of the registers; memories keep their contents.
    void power_on();

    uint8_t cpu_read(uint16_t address);
    void cpu_write(uint16_t address, uint8_t value);
    uint8_t ppu_read(uint16_t address);
    // `count` reads at consecutive addresses (wrapping at 0xFFFF), the same
    // as that many single reads.
    void cpu_read_block(uint16_t address, uint8_t* out, int count);
    void ppu_read_block(uint16_t address, uint8_t* out, int count);
    void ppu_write(uint16_t address, uint8_t value);

    // The cartridge's nametable wiring byte: bit n is the CIRAM A10 level the
    // board gives nametable n ($2000 + n * 0x400). Vertical mirroring is 10,
    // horizontal 12; single-screen boards answer 0 or 15.
    virtual uint8_t wiring() const { return m_mirroring == 1 ? 10 : 12; }

    virtual const char* name() const = 0;

    // Bytes of character RAM the board carries when the image has no
    // character ROM.
    virtual uint32_t chr_ram_size() const { return 0x2000; }

    // Bus conflicts: on a discrete board whose ROM stays enabled during a
    // CPU write, the ROM drives the data bus together with the CPU, and the
    // latch stores the AND of the written value and the ROM byte at that
    // address under the banks selected at that moment. Flash boards keep
    // their chip's output off during writes and never conflict.
    bool bus_conflicts() const { return m_bus_conflicts; }
    void set_bus_conflicts(bool on) { m_bus_conflicts = on; }

    sim_memory& prg() { return m_prg; }
    sim_memory& chr() { return m_chr; }
    sim_memory& wram() { return m_wram; }
    const sim_memory& wram() const { return m_wram; }

protected:
    // Sizes of the banks that select_prg and select_chr switch.
    virtual uint32_t prg_page_size() const { return 0x4000; }
    virtual uint32_t chr_page_size() const { return 0x2000; }
    // Registers to their power-on values, then the banks they select.
    virtual void on_reset() = 0;
    // A CPU write in $8000-$FFFF that reached the registers.
    virtual void on_cpu_write(uint16_t address, uint8_t value) = 0;
    // Called after every PPU read of character memory (latching boards).
    virtual void on_ppu_read(uint16_t) {}
    // Whether character memory answers at `address`; where it does not, the
    // PPU bus keeps its last value (a board that maps other memory there, or
    // disables the chip).
    virtual bool chr_enabled(uint16_t) const { return true; }
    virtual bool wram_readable() const { return true; }
    virtual bool wram_writable() const { return true; }
    // A CPU access in $4020-$7FFF. By default the work RAM answers at
    // $6000-$7FFF as wram_readable/wram_writable allow; boards with
    // registers or RAM elsewhere in this range override these and call the
    // base for the rest. low_read returns false when nothing drives the bus.
    virtual bool low_read(uint16_t address, uint8_t* value);
    virtual void low_write(uint16_t address, uint8_t value);
    // A CPU access in $8000-$FFFF that the board answers itself (work RAM
    // mapped into a program window): true when it did, and then neither the
    // program memory nor the registers see it.
    virtual bool high_read(uint16_t, uint8_t*) { return false; }
    virtual bool high_write(uint16_t, uint8_t) { return false; }
    // Whether a PPU write may change character memory at `offset` (boards
    // with both character ROM and RAM in one memory).
    virtual bool chr_writable(uint32_t) const { return true; }
    // On a flash board: whether a CPU write at `address` is a flash cycle,
    // and whether it also reaches the registers.
    virtual bool flash_write_enabled(uint16_t) const { return true; }
    virtual bool register_write_enabled(uint16_t) const { return true; }

    // Maps bank `bank` into page slot `slot` ($8000 + slot * page size, or
    // $0000 + slot * page size on the PPU bus). A negative bank counts from
    // the last one (-1 is the last bank). Banks past the memory wrap.
    void select_prg(int slot, int bank);
    void select_chr(int slot, int bank);
    // Boards with 8 KiB program pages: banks at $8000, $A000, $C000 and the
    // last bank at $E000. Boards with 1 KiB character pages: eight banks.
    void select_prg_8k(int b8000, int ba000, int bc000)
    {
        select_prg(0, b8000);
        select_prg(1, ba000);
        select_prg(2, bc000);
        select_prg(3, -1);
    }
    void select_chr_1k(const uint8_t (&banks)[8])
    {
        for (int i = 0; i < 8; ++i) select_chr(i, banks[i]);
    }
    // The 8 KiB work RAM bank at $6000 (boards with more than 8 KiB).
    void select_wram(int bank);
    // The wiring byte of the usual mirroring codes of mapper registers:
    // 0 vertical, 1 horizontal, 2 one-screen lower, 3 one-screen upper.
    static uint8_t wiring_of(int code)
    {
        static const uint8_t wiring[4] = {10, 12, 0, 15};
        return wiring[code & 3];
    }
    // The value the data lines hold (open bus).
    uint8_t cpu_bus() const { return m_cpu_bus; }
    bool flash_board() const { return m_prg.type() == sim_memory::kind::flash; }

    int m_mirroring = 0; // from the image: 1 vertical, 0 horizontal

private:
    uint32_t prg_offset(uint16_t address) const;
    uint32_t chr_offset(uint16_t address) const;
    static uint32_t bank_offset(int bank, uint32_t page, uint32_t size);

    sim_memory m_prg;
    sim_memory m_chr;
    sim_memory m_wram;
    uint32_t m_prg_map[4] = {}; // offsets of $8000, $A000, $C000, $E000 in 8 KiB slots
    uint32_t m_chr_map[8] = {}; // offsets of each 1 KiB of $0000-$1FFF
    uint32_t m_wram_base = 0;   // offset of the $6000 bank
    uint8_t m_cpu_bus = 0;
    uint8_t m_ppu_bus = 0;
    bool m_bus_conflicts = false;
};
