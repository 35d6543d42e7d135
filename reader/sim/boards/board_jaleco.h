// Jaleco SS88006 (mapper 18).
//
// Registers by A12-A15 and A0-A1, each bank value written as a low and a
// high nibble: $8000/$8001 the 8 KiB PRG bank at $8000, $8002/$8003 at
// $A000, $9000/$9001 at $C000 (the last bank is fixed at $E000); $9002 bit 0
// work RAM enable, bit 1 work RAM write enable; $A000-$D003 eight 1 KiB CHR
// banks, two per group ($A000/$A001, $A002/$A003, $B000/...); $E000-$F001
// IRQ, $F002 mirroring (0 horizontal, 1 vertical, 2 and 3 one-screen),
// $F003 sound. IRQs and sound are not modelled.
#pragma once

#include "../sim_board.h"

class board_ss88006 : public sim_board {
public:
    const char* name() const override { return "SS88006"; }
    uint8_t wiring() const override
    {
        static const uint8_t wiring[4] = {12, 10, 0, 15};
        return wiring[m_mirror & 3];
    }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_prg[0] = 0;
        m_prg[1] = 1;
        m_prg[2] = 2;
        for (uint8_t& c : m_chr) c = 0;
        m_ram = 0;
        m_mirror = m_mirroring == 1 ? 1 : 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        int group = address >> 12, reg = address & 3;
        bool high = reg & 1;
        switch (group) {
        case 0x8:
            nibble(m_prg[reg >> 1], value, high);
            break;
        case 0x9:
            if (reg < 2)
                nibble(m_prg[2], value, high);
            else if (reg == 2)
                m_ram = value & 3;
            else
                return;
            break;
        case 0xA:
        case 0xB:
        case 0xC:
        case 0xD:
            nibble(m_chr[(group - 0xA) * 2 + (reg >> 1)], value, high);
            break;
        case 0xF:
            if (reg != 2) return;
            m_mirror = value & 3;
            break;
        default:
            return; // IRQ
        }
        update();
    }

    bool wram_readable() const override { return m_ram & 1; }
    bool wram_writable() const override { return m_ram & 2; }

private:
    static void nibble(uint8_t& bank, uint8_t value, bool high)
    {
        bank = high ? static_cast<uint8_t>((bank & 0x0F) | (value & 0x0F) << 4)
                    : static_cast<uint8_t>((bank & 0xF0) | (value & 0x0F));
    }

    void update()
    {
        select_prg_8k(m_prg[0] & 0x3F, m_prg[1] & 0x3F, m_prg[2] & 0x3F);
        select_chr_1k(m_chr);
    }

    uint8_t m_prg[3] = {}, m_chr[8] = {}, m_ram = 0, m_mirror = 0;
};
