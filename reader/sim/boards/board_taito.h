// Taito boards: X1-005 (mapper 80), X1-017 (82), TC0190 (33), TC0690 (48).
//
// X1-005: registers at $7EF0-$7EFF: $7EF0, $7EF1 2 KiB CHR banks at $0000,
// $0800 (values in 1 KiB units, bit 0 ignored), $7EF2-$7EF5 1 KiB banks at
// $1000-$1C00, $7EF6/$7EF7 bit 0 mirroring (1 vertical), $7EF8/$7EF9 the
// internal RAM's key ($A3 opens it), $7EFA/$7EFB, $7EFC/$7EFD, $7EFE/$7EFF
// 8 KiB PRG banks at $8000, $A000, $C000 (the last fixed at $E000). The
// chip's own 128 bytes of battery RAM sit at $7F00-$7F7F, mirrored at
// $7F80-$7FFF, and answer only while the key is $A3.
//
// X1-017: the same CHR registers ($7EF6 bit 1 swaps the pattern tables),
// PRG banks at $7EFA, $7EFB, $7EFC with the bank in bits 2-7, and 5 KiB of
// RAM at $6000-$73FF in three parts, each opened by its own key: $7EF7 =
// $CA for $6000-$67FF, $7EF8 = $69 for $6800-$6FFF, $7EF9 = $84 for
// $7000-$73FF.
//
// TC0190 / TC0690: $8000 PRG bank at $8000 (TC0190: bit 6 mirroring), $8001
// at $A000, $8002 and $8003 2 KiB CHR banks at $0000 and $0800, $A000-$A003
// 1 KiB banks at $1000-$1C00; the last two 8 KiB banks are fixed. TC0690
// has its mirroring at $E000 bit 6 and an IRQ at $C000-$E003 (not modelled).
#pragma once

#include "../sim_board.h"

class board_x1005 : public sim_board {
public:
    const char* name() const override { return "X1-005"; }
    uint8_t wiring() const override { return m_mirror & 1 ? 10 : 12; }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        for (uint8_t& r : m_reg) r = 0;
        m_mirror = m_mirroring == 1 ? 1 : 0;
        update();
    }

    void on_cpu_write(uint16_t, uint8_t) override {}

    bool low_read(uint16_t address, uint8_t* value) override
    {
        if (address < 0x7F00 || m_key != 0xA3 || !wram().present()) return false;
        *value = wram().read(address & 0x7F);
        return true;
    }

    void low_write(uint16_t address, uint8_t value) override
    {
        if (address >= 0x7F00) {
            if (m_key == 0xA3 && wram().present()) wram().write(address & 0x7F, value);
            return;
        }
        if (address < 0x7EF0) return;
        int r = address & 0x0F;
        if (r == 6 || r == 7)
            m_mirror = value;
        else if (r == 8 || r == 9)
            m_key = value;
        else if (r >= 0x0A)
            m_reg[6 + (r - 0x0A) / 2] = value;
        else
            m_reg[r] = value;
        update();
    }

private:
    void update()
    {
        select_prg_8k(m_reg[6], m_reg[7], m_reg[8]);
        select_chr(0, m_reg[0] & 0xFE);
        select_chr(1, m_reg[0] | 1);
        select_chr(2, m_reg[1] & 0xFE);
        select_chr(3, m_reg[1] | 1);
        for (int i = 0; i < 4; ++i) select_chr(4 + i, m_reg[2 + i]);
    }

    uint8_t m_reg[9] = {}; // CHR 0-5, PRG 6-8
    uint8_t m_mirror = 0, m_key = 0;
};

class board_x1017 : public sim_board {
public:
    const char* name() const override { return "X1-017"; }
    uint8_t wiring() const override { return m_control & 1 ? 10 : 12; }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        for (uint8_t& r : m_reg) r = 0;
        for (uint8_t& k : m_key) k = 0;
        m_control = m_mirroring == 1 ? 1 : 0;
        update();
    }

    void on_cpu_write(uint16_t, uint8_t) override {}

    bool low_read(uint16_t address, uint8_t* value) override
    {
        int part = ram_part(address);
        if (part < 0) return false;
        *value = wram().read(address - 0x6000u);
        return true;
    }

    void low_write(uint16_t address, uint8_t value) override
    {
        if (ram_part(address) >= 0) {
            wram().write(address - 0x6000u, value);
            return;
        }
        if (address < 0x7EF0 || address > 0x7EFC) return;
        int r = address & 0x0F;
        if (r == 6)
            m_control = value;
        else if (r >= 7 && r <= 9)
            m_key[r - 7] = value;
        else if (r >= 0x0A)
            m_reg[6 + r - 0x0A] = static_cast<uint8_t>(value >> 2);
        else
            m_reg[r] = value;
        update();
    }

private:
    // Which opened part of the RAM `address` hits, or -1.
    int ram_part(uint16_t address) const
    {
        static const uint8_t keys[3] = {0xCA, 0x69, 0x84};
        if (address < 0x6000 || address >= 0x7400 || !wram().present()) return -1;
        int part = address < 0x6800 ? 0 : address < 0x7000 ? 1 : 2;
        return m_key[part] == keys[part] ? part : -1;
    }

    void update()
    {
        select_prg_8k(m_reg[6], m_reg[7], m_reg[8]);
        int two_k = m_control & 2 ? 4 : 0, one_k = m_control & 2 ? 0 : 4;
        select_chr(two_k + 0, m_reg[0] & 0xFE);
        select_chr(two_k + 1, m_reg[0] | 1);
        select_chr(two_k + 2, m_reg[1] & 0xFE);
        select_chr(two_k + 3, m_reg[1] | 1);
        for (int i = 0; i < 4; ++i) select_chr(one_k + i, m_reg[2 + i]);
    }

    uint8_t m_reg[9] = {};
    uint8_t m_key[3] = {};
    uint8_t m_control = 0;
};

class board_tc0190 : public sim_board {
public:
    // `mirroring_at_e000`: TC0690 (its mirroring bit in $E000, not $8000).
    board_tc0190(const char* name, bool mirroring_at_e000) : m_name(name), m_tc0690(mirroring_at_e000) {}
    const char* name() const override { return m_name; }
    uint8_t wiring() const override { return m_horizontal ? 12 : 10; }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        for (uint8_t& r : m_reg) r = 0;
        m_reg[1] = 1;
        m_horizontal = m_mirroring != 1;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        int reg = address & 3;
        switch (address & 0xE000) {
        case 0x8000:
            if (reg == 0 && !m_tc0690) m_horizontal = value & 0x40;
            m_reg[reg] = reg < 2 ? value & 0x3F : value;
            break;
        case 0xA000:
            m_reg[4 + reg] = value;
            break;
        case 0xE000:
            if (!m_tc0690 || reg != 0) return;
            m_horizontal = value & 0x40;
            break;
        default:
            return; // TC0690's IRQ
        }
        update();
    }

private:
    void update()
    {
        select_prg(0, m_reg[0]);
        select_prg(1, m_reg[1]);
        select_prg(2, -2);
        select_prg(3, -1);
        select_chr(0, m_reg[2] * 2);
        select_chr(1, m_reg[2] * 2 + 1);
        select_chr(2, m_reg[3] * 2);
        select_chr(3, m_reg[3] * 2 + 1);
        for (int i = 0; i < 4; ++i) select_chr(4 + i, m_reg[4 + i]);
    }

    const char* m_name;
    bool m_tc0690;
    bool m_horizontal = false;
    uint8_t m_reg[8] = {};
};
