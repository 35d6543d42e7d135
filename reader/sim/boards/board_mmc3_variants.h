// MMC3 boards that use its registers in their own way.
//
// TQROM (mapper 119): character ROM and 8 KiB of character RAM; bit 6 of a
// CHR bank value picks the RAM (bits 0-2 its 1 KiB bank), bits 0-5 the ROM
// bank otherwise. The simulated memory is the ROM followed by the RAM, and
// only the RAM takes PPU writes.
//
// TxSROM (mapper 118): bit 7 of a CHR bank value drives CIRAM A10 instead
// of CHR A17: each nametable follows the bank register that maps the same
// 1 KiB slot of $0000-$0FFF.
//
// MMC6 (HKROM, mapper 4): 1 KiB of RAM inside the chip at $7000-$73FF,
// mirrored through $7FFF. $8000 bit 5 turns the RAM on and lets $A001 be
// written; $A001 bit 7 / bit 6 enable reading / writing the upper 512 bytes
// ($7200-$73FF), bit 5 / bit 4 the lower ones. Writes need the half's read
// enable too. With one half readable the other reads 0; with neither the
// bus is open. $6000-$6FFF is open bus.
#pragma once

#include "board_mmc3.h"

class board_tqrom : public board_mmc3 {
public:
    board_tqrom() : board_mmc3("TQROM") {}

protected:
    void on_reset() override
    {
        if (m_rom_size == 0) {
            // The ROM followed by the 8 KiB of RAM, as one memory.
            m_rom_size = chr().size();
            sim_memory both = sim_memory::make_ram(m_rom_size + 0x2000);
            std::copy(chr().bytes().begin(), chr().bytes().end(), both.bytes().begin());
            chr() = std::move(both);
        }
        board_mmc3::on_reset();
    }

    int chr_bank(int value) const override
    {
        return value & 0x40 ? static_cast<int>(m_rom_size / 0x400) + (value & 7) : value & 0x3F;
    }
    bool chr_writable(uint32_t offset) const override { return offset >= m_rom_size; }

private:
    uint32_t m_rom_size = 0;
};

class board_txsrom : public board_mmc3 {
public:
    explicit board_txsrom(const char* name) : board_mmc3(name) {}
    uint8_t wiring() const override
    {
        uint8_t w = 0;
        for (int n = 0; n < 4; ++n) {
            uint8_t value = chr_inverted() ? chr_register(2 + n) : chr_register(n / 2);
            if (value & 0x80) w = static_cast<uint8_t>(w | (1 << n));
        }
        return w;
    }

protected:
    int chr_bank(int value) const override { return value & 0x7F; }
};

class board_mmc6 : public board_mmc3 {
public:
    board_mmc6() : board_mmc3("HKROM") {}

protected:
    void on_reset() override
    {
        m_on = false;
        m_enables = 0;
        board_mmc3::on_reset();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        if ((address & 0xE001) == 0x8000) {
            m_on = value & 0x20;
            if (!m_on) m_enables = 0;
        } else if ((address & 0xE001) == 0xA001) {
            if (m_on) m_enables = value & 0xF0;
            return;
        }
        board_mmc3::on_cpu_write(address, value);
    }

    bool low_read(uint16_t address, uint8_t* value) override
    {
        if (address < 0x7000 || !m_on || !(m_enables & 0xA0) || !wram().present()) return false;
        uint32_t offset = address & 0x3FF;
        *value = (m_enables & (offset >= 0x200 ? 0x80 : 0x20)) ? wram().read(offset) : 0;
        return true;
    }

    void low_write(uint16_t address, uint8_t value) override
    {
        if (address < 0x7000 || !m_on || !wram().present()) return;
        uint32_t offset = address & 0x3FF;
        uint8_t need = offset >= 0x200 ? 0xC0 : 0x30;
        if ((m_enables & need) == need) wram().write(offset, value);
    }

private:
    bool m_on = false;
    uint8_t m_enables = 0;
};
