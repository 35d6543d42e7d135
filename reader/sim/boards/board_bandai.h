// Bandai FCG boards (mappers 16, 153, 159).
//
// Registers, decoded from A3-A0 and mirrored through their range: $x000-$x007
// eight 1 KiB CHR banks, $x008 16 KiB PRG bank at $8000 (the last bank is
// fixed at $C000), $x009 mirroring (0 vertical, 1 horizontal, 2 and 3
// one-screen), $x00A-$x00C the IRQ counter, $x00D the EEPROM port. The FCG-1
// and FCG-2 chips answer at $6000-$7FFF, the LZ93D50 at $8000-$FFFF; a board
// of unknown kind answers at both.
//
// EEPROM port $x00D: bit 5 drives SCL, bit 6 SDA, and bit 7 releases SDA so
// that the EEPROM can drive it. The line is wired-AND: low when the mapper
// drives it low or the chip pulls it low. Reads of $6000-$7FFF return the
// line as bit 4, the other bits open bus. Mapper 16 boards carry a 24C02,
// mapper 159 boards an X24C01 (serial_eeprom.h); the bytes are the board's
// work RAM.
//
// Mapper 153 (LZ93D50 with 8 KiB of battery SRAM at $6000 and character
// RAM): bit 0 of any of $8000-$8003 is the program ROM's A18, picking the
// 256 KiB half that both windows use; $800D bit 5 enables the SRAM.
#pragma once

#include <memory>

#include "../sim_board.h"
#include "serial_eeprom.h"

struct bandai_variant {
    const char* name;
    bool low_registers;  // FCG-1/FCG-2: registers at $6000-$7FFF
    bool high_registers; // LZ93D50: registers at $8000-$FFFF
    bool eeprom;
    serial_eeprom::kind chip;
    bool sram; // mapper 153
};

class board_bandai : public sim_board {
public:
    explicit board_bandai(const bandai_variant& v) : m_variant(v) {}
    const char* name() const override { return m_variant.name; }
    uint8_t wiring() const override { return wiring_of(m_mirror); }

protected:
    uint32_t prg_page_size() const override { return 0x4000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        for (uint8_t& c : m_chr) c = 0;
        m_prg = 0;
        m_outer = 0;
        m_port = 0;
        m_mirror = m_mirroring == 1 ? 0 : 1;
        m_chip = std::make_unique<serial_eeprom>(m_variant.chip);
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        if (m_variant.high_registers) reg(address & 0x0F, value);
    }

    bool low_read(uint16_t address, uint8_t* value) override
    {
        if (address < 0x6000) return false;
        if (m_variant.sram) {
            if (!(m_port & 0x20) || !wram().present()) return false;
            *value = wram().read(address & 0x1FFF);
            return true;
        }
        if (!m_variant.eeprom) return false;
        *value = static_cast<uint8_t>((cpu_bus() & ~0x10) | (line() ? 0x10 : 0));
        return true;
    }

    void low_write(uint16_t address, uint8_t value) override
    {
        if (address < 0x6000) return;
        if (m_variant.low_registers)
            reg(address & 0x0F, value);
        else if (m_variant.sram && (m_port & 0x20) && wram().present())
            wram().write(address & 0x1FFF, value);
    }

private:
    // The SDA level the mapper drives: released (high) or its bit 6.
    bool driven() const { return (m_port & 0x80) || (m_port & 0x40); }
    bool line() const { return driven() && m_chip->output(); }

    void reg(int r, uint8_t value)
    {
        if (r < 4 && m_variant.sram) m_outer = value & 1;
        if (r < 8)
            m_chr[r] = value;
        else if (r == 8)
            m_prg = value & 0x0F;
        else if (r == 9)
            m_mirror = value & 3;
        else if (r == 0x0D) {
            m_port = value;
            if (m_variant.eeprom) m_chip->drive(value & 0x20, driven(), wram());
        }
        update();
    }

    void update()
    {
        if (m_variant.sram) {
            select_prg(0, m_outer * 16 + m_prg);
            select_prg(1, m_outer * 16 + 15);
            for (int i = 0; i < 8; ++i) select_chr(i, i); // 8 KiB of character RAM
            return;
        }
        select_prg(0, m_prg);
        select_prg(1, -1);
        select_chr_1k(m_chr);
    }

    bandai_variant m_variant;
    std::unique_ptr<serial_eeprom> m_chip;
    uint8_t m_chr[8] = {};
    uint8_t m_prg = 0, m_outer = 0, m_port = 0, m_mirror = 0;
};
