// One memory of a simulated cartridge: ROM, RAM or a flash chip.
//
// Offsets wrap at the memory's size, as a board whose high address lines are
// not connected mirrors its memory. A ROM ignores writes; a flash chip takes
// every write as a bus cycle of its command interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "flash_chip.h"

class sim_memory {
public:
    enum class kind { none, rom, ram, flash };

    sim_memory() = default;
    static sim_memory make_rom(std::vector<uint8_t> bytes);
    static sim_memory make_ram(uint32_t size, uint8_t fill = 0x00);
    // A flash chip holding `bytes` repeated through the whole chip (so it
    // reads as the ROM did, mirrors included); erased when `bytes` is empty.
    static sim_memory make_flash(const flash_chip_model& model, const sim_clock& clock,
                                 const std::vector<uint8_t>& bytes);

    kind type() const { return m_kind; }
    uint32_t size() const { return m_size; }
    bool present() const { return size() != 0; }

    uint8_t read(uint32_t offset)
    {
        if (m_chip) return chip_read(offset);
        return m_size ? m_bytes[wrap(offset)] : 0;
    }
    void write(uint32_t offset, uint8_t value);
    // The stored byte without side effects (no flash status, no latch).
    uint8_t peek(uint32_t offset) const;

    // ROM and RAM contents; for flash, the chip's array.
    std::vector<uint8_t>& bytes();
    const std::vector<uint8_t>& bytes() const;
    flash_chip* chip() { return m_chip.get(); }
    const flash_chip* chip() const { return m_chip.get(); }

private:
    uint8_t chip_read(uint32_t offset);
    void set_size(uint32_t size);
    uint32_t wrap(uint32_t offset) const { return m_wrap_mask ? offset & m_wrap_mask : offset % m_size; }

    kind m_kind = kind::none;
    uint32_t m_size = 0;
    uint32_t m_wrap_mask = 0; // size - 1 when the size is a power of two
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<flash_chip> m_chip;
};
