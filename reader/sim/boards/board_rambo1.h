// Tengen RAMBO-1 (mapper 64).
//
// Like the MMC3: $8000 selects the register (bits 0-3: R0-R9 and RF), bit 5
// the 1 KiB CHR mode, bit 6 the PRG mode, bit 7 the CHR inversion; $8001
// loads it; $A000 bit 0 mirroring (1 horizontal); $C000-$E001 the IRQ (not
// modelled). PRG mode 0: R6 at $8000, R7 at $A000, RF at $C000; mode 1: RF
// at $8000, R6 at $A000, R7 at $C000; the last bank is at $E000. CHR: R0, R1
// 2 KiB banks at $0000 and $0800 (in 1 KiB mode R0, R8, R1, R9 four 1 KiB
// banks), R2-R5 1 KiB banks at $1000-$1C00; inversion swaps the halves.
#pragma once

#include "../sim_board.h"

class board_rambo1 : public sim_board {
public:
    const char* name() const override { return "RAMBO-1"; }
    uint8_t wiring() const override { return m_mirror & 1 ? 12 : 10; }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        for (uint8_t& r : m_r) r = 0;
        m_r[7] = 1;
        m_r[15] = 2;
        m_select = 0;
        m_mirror = m_mirroring == 1 ? 0 : 1;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        switch (address & 0xE001) {
        case 0x8000:
            m_select = value;
            break;
        case 0x8001:
            m_r[m_select & 0x0F] = value;
            break;
        case 0xA000:
            m_mirror = value;
            break;
        default:
            return; // IRQ
        }
        update();
    }

private:
    void update()
    {
        if (m_select & 0x40) {
            select_prg(0, m_r[15]);
            select_prg(1, m_r[6]);
            select_prg(2, m_r[7]);
        } else {
            select_prg(0, m_r[6]);
            select_prg(1, m_r[7]);
            select_prg(2, m_r[15]);
        }
        select_prg(3, -1);
        int low = m_select & 0x80 ? 4 : 0, high = 4 - low;
        if (m_select & 0x20) {
            select_chr(low + 0, m_r[0]);
            select_chr(low + 1, m_r[8]);
            select_chr(low + 2, m_r[1]);
            select_chr(low + 3, m_r[9]);
        } else {
            select_chr(low + 0, m_r[0] & 0xFE);
            select_chr(low + 1, m_r[0] | 1);
            select_chr(low + 2, m_r[1] & 0xFE);
            select_chr(low + 3, m_r[1] | 1);
        }
        for (int i = 0; i < 4; ++i) select_chr(high + i, m_r[2 + i]);
    }

    uint8_t m_r[16] = {};
    uint8_t m_select = 0, m_mirror = 0;
};
