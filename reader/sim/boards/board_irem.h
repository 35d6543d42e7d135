// Irem G-101 (mapper 32) and H3001 (mapper 65). IRQs are not modelled.
//
// G-101: $8000-$8007 PRG bank 0 (8 KiB at $8000, or at $C000 in PRG mode
// 1), $9000-$9007 bit 0 mirroring (1 horizontal), bit 1 PRG mode, $A000-$A007
// PRG bank 1 at $A000, $B000-$B007 eight 1 KiB CHR banks (A2-A0 the bank).
// The second-last 8 KiB bank sits at $C000 (or $8000 in mode 1), the last
// at $E000.
//
// H3001: $8000, $A000, $C000 8 KiB PRG banks, the last at $E000; $9000
// bit 7 PRG mode (swaps $8000 and $C000), $9001 bit 7 mirroring
// (1 horizontal), $9003-$9006 IRQ; $B000-$B007 eight 1 KiB CHR banks.
#pragma once

#include "../sim_board.h"

class board_g101 : public sim_board {
public:
    const char* name() const override { return "G-101"; }
    uint8_t wiring() const override { return m_control & 1 ? 12 : 10; }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_prg[0] = 0;
        m_prg[1] = 1;
        m_control = m_mirroring == 1 ? 0 : 1;
        for (uint8_t& c : m_chr) c = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        switch (address & 0xF000) {
        case 0x8000:
            m_prg[0] = value & 0x1F;
            break;
        case 0x9000:
            m_control = value;
            break;
        case 0xA000:
            m_prg[1] = value & 0x1F;
            break;
        case 0xB000:
            m_chr[address & 7] = value;
            break;
        default:
            return;
        }
        update();
    }

private:
    void update()
    {
        bool swapped = m_control & 2;
        select_prg_8k(swapped ? -2 : m_prg[0], m_prg[1], swapped ? m_prg[0] : -2);
        select_chr_1k(m_chr);
    }

    uint8_t m_prg[2] = {}, m_control = 0;
    uint8_t m_chr[8] = {};
};

class board_h3001 : public sim_board {
public:
    const char* name() const override { return "H3001"; }
    uint8_t wiring() const override { return m_mirror & 0x80 ? 12 : 10; }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_prg[0] = 0;
        m_prg[1] = 1;
        m_prg[2] = 0xFE;
        m_mode = 0;
        m_mirror = m_mirroring == 1 ? 0 : 0x80;
        for (uint8_t& c : m_chr) c = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        switch (address & 0xF000) {
        case 0x8000:
            m_prg[0] = value;
            break;
        case 0x9000:
            if ((address & 7) == 0)
                m_mode = value;
            else if ((address & 7) == 1)
                m_mirror = value;
            else
                return; // IRQ
            break;
        case 0xA000:
            m_prg[1] = value;
            break;
        case 0xB000:
            m_chr[address & 7] = value;
            break;
        case 0xC000:
            m_prg[2] = value;
            break;
        default:
            return;
        }
        update();
    }

private:
    void update()
    {
        bool swapped = m_mode & 0x80;
        select_prg_8k(m_prg[swapped ? 2 : 0], m_prg[1], m_prg[swapped ? 0 : 2]);
        select_chr_1k(m_chr);
    }

    uint8_t m_prg[3] = {}, m_mode = 0, m_mirror = 0;
    uint8_t m_chr[8] = {};
};
