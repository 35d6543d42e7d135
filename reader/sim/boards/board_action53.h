// Action 53 (mapper 28): a multicart mapper with four registers, chosen by
// a write to $5000-$5FFF (bits 7 and 0) and loaded by a write to
// $8000-$FFFF:
//   $00 character bank (bits 0-1), one-screen select (bit 4)
//   $01 inner program bank (bits 0-3), one-screen select (bit 4)
//   $80 mode: bits 0-1 mirroring (0/1 one screen, 2 vertical, 3 horizontal),
//       bits 2-3 program bank mode (0/1 32 KiB, 2 first 16 KiB fixed,
//       3 last 16 KiB fixed), bits 4-5 outer bank size (32 to 256 KiB)
//   $81 outer program bank (32 KiB units)
// On the flash board every write to $8000-$FFFF is a flash cycle as well,
// and it loads the chosen register: a flash script chooses $00, whose
// character bank and screen do not matter to the reader, before it
// programs. In 32 KiB mode with the 32 KiB outer size the outer bank alone
// picks the window, which then reaches every command address of every chip.
// Power-on: the last 32 KiB bank, 32 KiB mode.
#pragma once

#include "../sim_board.h"

class board_action53 : public sim_board {
public:
    const char* name() const override { return "Action 53"; }
    uint8_t wiring() const override
    {
        switch (m_mode & 3) {
        case 0:
            return 0;
        case 1:
            return 15;
        case 2:
            return 10;
        default:
            return 12;
        }
    }

protected:
    void on_reset() override
    {
        m_select = 0;
        m_chr = 0;
        m_inner = 0x0F;
        m_mode = 0;
        m_outer = 0xFF;
        update();
    }
    void low_write(uint16_t address, uint8_t value) override
    {
        if ((address & 0xF000) == 0x5000) {
            m_select = value & 0x81;
            return;
        }
        sim_board::low_write(address, value);
    }
    void on_cpu_write(uint16_t, uint8_t value) override
    {
        switch (m_select) {
        case 0x00:
            m_chr = value;
            break;
        case 0x01:
            m_inner = value;
            break;
        case 0x80:
            m_mode = value;
            break;
        default:
            m_outer = value;
            break;
        }
        // In the one-screen modes bit 4 of $00 and $01 picks the screen.
        if (m_select <= 0x01 && (m_mode & 2) == 0)
            m_mode = static_cast<uint8_t>((m_mode & ~1) | ((value >> 4) & 1));
        update();
    }

private:
    void update()
    {
        const int size = (m_mode >> 4) & 3;     // outer bank of 32 KiB << size
        const int inner_mask = (2 << size) - 1; // 16 KiB banks the inner bank picks
        const int outer16 = m_outer << 1;
        switch ((m_mode >> 2) & 3) {
        case 0:
        case 1: {
            const int bank16 = (outer16 & ~inner_mask) | ((m_inner << 1) & inner_mask);
            select_prg(0, bank16 & ~1);
            select_prg(1, bank16 | 1);
            break;
        }
        case 2:
            select_prg(0, outer16 & ~inner_mask);
            select_prg(1, (outer16 & ~inner_mask) | (m_inner & inner_mask));
            break;
        default:
            select_prg(0, (outer16 & ~inner_mask) | (m_inner & inner_mask));
            select_prg(1, (outer16 & ~inner_mask) | inner_mask);
            break;
        }
        select_chr(0, m_chr & 3);
    }

    uint8_t m_select = 0, m_chr = 0, m_inner = 0, m_mode = 0, m_outer = 0;
};
