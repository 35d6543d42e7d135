// MMC2 (mapper 9, PxROM) and MMC4 (mapper 10, FxROM): character banks
// that switch themselves when the PPU fetches particular tiles.
//
// Each 4 KiB character half has two bank registers, one used while its
// latch holds $FD and one while it holds $FE. A read of $0FD8 or $0FE8 sets
// the first latch to $FD or $FE, a read of $1FD8-$1FDF or $1FE8-$1FEF the
// second; the read itself still returns the byte of the old bank. MMC4
// latches the first half on the ranges $0FD8-$0FDF and $0FE8-$0FEF too.
// Registers: $A000 PRG bank, $B000/$C000 first half $FD/$FE, $D000/$E000
// second half $FD/$FE, $F000 mirroring.
//
// The latches' power-on state is undefined on the real chips; here both
// start at $FE, so a script that relies on either must set it first.
#pragma once

#include "../sim_board.h"

class board_latch_chr : public sim_board {
protected:
    uint32_t chr_page_size() const override { return 0x1000; }

    void reset_latches()
    {
        m_latch[0] = m_latch[1] = 0xFE;
        for (uint8_t& b : m_chr) b = 0;
        update_chr();
    }

    // Returns true when the write was a character register.
    bool write_chr_register(uint16_t address, uint8_t value)
    {
        int reg = (address >> 12) - 0xB; // $B000..$E000 -> 0..3
        if (reg < 0 || reg > 3) return false;
        m_chr[reg] = value & 0x1F;
        update_chr();
        return true;
    }

    void latch_on_read(uint16_t address, bool first_half_range)
    {
        uint16_t tile = address & 0x0FF8;
        uint16_t exact = address & 0x0FFF;
        int half = address >> 12;
        bool range = half == 1 || first_half_range;
        uint8_t value = 0;
        if (range ? tile == 0x0FD8 : exact == 0x0FD8)
            value = 0xFD;
        else if (range ? tile == 0x0FE8 : exact == 0x0FE8)
            value = 0xFE;
        if (!value || m_latch[half] == value) return;
        m_latch[half] = value;
        update_chr();
    }

private:
    void update_chr()
    {
        select_chr(0, m_latch[0] == 0xFD ? m_chr[0] : m_chr[1]);
        select_chr(1, m_latch[1] == 0xFD ? m_chr[2] : m_chr[3]);
    }

    uint8_t m_latch[2] = {0xFE, 0xFE};
    uint8_t m_chr[4] = {}; // FD0, FE0, FD1, FE1
};

// MMC2: an 8 KiB PRG bank at $8000, the last three 8 KiB banks fixed.
class board_mmc2 : public board_latch_chr {
public:
    const char* name() const override { return "MMC2"; }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    void on_reset() override
    {
        select_prg(0, 0);
        select_prg(1, -3);
        select_prg(2, -2);
        select_prg(3, -1);
        reset_latches();
    }
    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        if ((address & 0xF000) == 0xA000)
            select_prg(0, value & 0x0F);
        else
            write_chr_register(address, value);
    }
    void on_ppu_read(uint16_t address) override { latch_on_read(address, false); }
};

// MMC4: a 16 KiB PRG bank at $8000, the last one fixed at $C000; 8 KiB
// work RAM.
class board_mmc4 : public board_latch_chr {
public:
    const char* name() const override { return "MMC4"; }

protected:
    uint32_t prg_page_size() const override { return 0x4000; }
    void on_reset() override
    {
        select_prg(0, 0);
        select_prg(1, -1);
        reset_latches();
    }
    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        if ((address & 0xF000) == 0xA000)
            select_prg(0, value & 0x0F);
        else
            write_chr_register(address, value);
    }
    void on_ppu_read(uint16_t address) override { latch_on_read(address, true); }
};
