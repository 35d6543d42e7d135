// Konami VRC boards: VRC2 and VRC4 (mappers 21, 22, 23, 25), VRC1 (75),
// VRC6 (24, 26) and VRC7 (85). IRQs and sound are not modelled.
//
// VRC2/VRC4: address bits 12-15 pick the register group, and two lower
// address lines, which differ from board to board, the register inside it
// (`vrc24_variant`). In VRC4a terms: $8000 PRG select 0 (8 KiB at $8000, or
// at $C000 in swap mode), $9000 mirroring (VRC2: bit 0; VRC4: bits 0-1, 2
// and 3 one-screen), $9002 control on VRC4 (bit 1 swap mode, bit 0 work RAM
// enable), $A000 PRG select 1 ($A000), $B000-$E006 eight 1 KiB CHR banks as
// low and high nibble pairs (high nibble 4 bits on VRC2, 5 on VRC4), $F000
// IRQ. The last 8 KiB bank sits at $E000, the second-last at $C000 (or
// $8000 in swap mode). VRC2a's CHR bank values count 2 KiB halves of its
// CHR A10 line: its bank number is the value shifted right by one. VRC2 has
// no work RAM enable; VRC4's RAM answers only while the enable bit is set.
//
// VRC1: $8000, $A000, $C000 8 KiB PRG banks (4 bits), last bank at $E000;
// $9000 bit 0 mirroring, bits 1-2 bit 4 of CHR banks 0 and 1; $E000, $F000
// low 4 bits of the 4 KiB CHR banks at $0000 and $1000.
//
// VRC6: $8000 16 KiB PRG bank at $8000, $C000 8 KiB at $C000, last 8 KiB at
// $E000; $B003 bits 2-3 mirroring, bit 7 work RAM enable; $D000-$E003 eight
// 1 KiB CHR banks (PPU banking mode 0). VRC6b swaps A0 and A1.
//
// VRC7: $8000, $8010, $9000 8 KiB PRG banks at $8000, $A000, $C000, last at
// $E000; $A000-$D010 eight 1 KiB CHR banks; $E000 bits 0-1 mirroring, bit 7
// work RAM enable. VRC7a decodes A4 for the second register of a pair,
// VRC7b A3.
#pragma once

#include "../sim_board.h"

struct vrc24_variant {
    const char* name;
    int line0; // the address line of register bit 0
    int line1; // the address line of register bit 1
    bool vrc4;
    bool chr_halved; // VRC2a: bank = value >> 1
};

class board_vrc24 : public sim_board {
public:
    explicit board_vrc24(const vrc24_variant& v) : m_variant(v) {}
    const char* name() const override { return m_variant.name; }
    uint8_t wiring() const override { return wiring_of(m_variant.vrc4 ? m_mirror : m_mirror & 1); }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_prg0 = 0;
        m_prg1 = 1;
        m_control = 0;
        m_mirror = m_mirroring == 1 ? 0 : 1;
        for (uint16_t& c : m_chr) c = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        int reg = ((address >> m_variant.line0) & 1) | (((address >> m_variant.line1) & 1) << 1);
        int group = address >> 12;
        switch (group) {
        case 0x8:
            m_prg0 = value & 0x1F;
            break;
        case 0x9:
            if (m_variant.vrc4 && reg >= 2)
                m_control = value & 3;
            else
                m_mirror = value & 3;
            break;
        case 0xA:
            m_prg1 = value & 0x1F;
            break;
        case 0xB:
        case 0xC:
        case 0xD:
        case 0xE: {
            int bank = (group - 0xB) * 2 + (reg >> 1);
            uint16_t& c = m_chr[bank];
            if (reg & 1) {
                int high = m_variant.vrc4 ? 0x1F : 0x0F;
                c = static_cast<uint16_t>((c & 0x0F) | ((value & high) << 4));
            } else {
                c = static_cast<uint16_t>((c & ~0x0F) | (value & 0x0F));
            }
            break;
        }
        default:
            return; // IRQ
        }
        update();
    }

    bool wram_readable() const override { return !m_variant.vrc4 || (m_control & 1); }

private:
    void update()
    {
        bool swap = m_variant.vrc4 && (m_control & 2);
        select_prg(swap ? 2 : 0, m_prg0);
        select_prg(swap ? 0 : 2, -2);
        select_prg(1, m_prg1);
        select_prg(3, -1);
        for (int i = 0; i < 8; ++i) select_chr(i, m_variant.chr_halved ? m_chr[i] >> 1 : m_chr[i]);
    }

    vrc24_variant m_variant;
    uint8_t m_prg0 = 0, m_prg1 = 1, m_control = 0, m_mirror = 0;
    uint16_t m_chr[8] = {};
};

class board_vrc1 : public sim_board {
public:
    const char* name() const override { return "VRC1"; }
    uint8_t wiring() const override { return wiring_of(m_control & 1); }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x1000; }

    void on_reset() override
    {
        m_prg[0] = 0;
        m_prg[1] = 1;
        m_prg[2] = 2;
        m_control = m_mirroring == 1 ? 0 : 1;
        m_chr[0] = m_chr[1] = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        switch (address >> 12) {
        case 0x8:
            m_prg[0] = value & 0x0F;
            break;
        case 0x9:
            m_control = value & 7;
            break;
        case 0xA:
            m_prg[1] = value & 0x0F;
            break;
        case 0xC:
            m_prg[2] = value & 0x0F;
            break;
        case 0xE:
            m_chr[0] = value & 0x0F;
            break;
        case 0xF:
            m_chr[1] = value & 0x0F;
            break;
        default:
            return;
        }
        update();
    }

private:
    void update()
    {
        select_prg_8k(m_prg[0], m_prg[1], m_prg[2]);
        select_chr(0, m_chr[0] | ((m_control & 2) << 3));
        select_chr(1, m_chr[1] | ((m_control & 4) << 2));
    }

    uint8_t m_prg[3] = {}, m_chr[2] = {}, m_control = 0;
};

class board_vrc6 : public sim_board {
public:
    board_vrc6(const char* name, bool swapped) : m_name(name), m_swapped(swapped) {}
    const char* name() const override { return m_name; }
    uint8_t wiring() const override { return wiring_of((m_control >> 2) & 3); }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_prg16 = 0;
        m_prg8 = 2;
        m_control = m_mirroring == 1 ? 0x00 : 0x04;
        for (uint8_t& c : m_chr) c = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        int reg = address & 3;
        if (m_swapped) reg = ((reg & 1) << 1) | (reg >> 1);
        switch (address >> 12) {
        case 0x8:
            m_prg16 = value & 0x0F;
            break;
        case 0xB:
            if (reg != 3) return; // sound
            m_control = value;
            break;
        case 0xC:
            m_prg8 = value & 0x1F;
            break;
        case 0xD:
            m_chr[reg] = value;
            break;
        case 0xE:
            m_chr[4 + reg] = value;
            break;
        default:
            return; // sound and IRQ
        }
        update();
    }

    bool wram_readable() const override { return m_control & 0x80; }

private:
    void update()
    {
        select_prg(0, m_prg16 * 2);
        select_prg(1, m_prg16 * 2 + 1);
        select_prg(2, m_prg8);
        select_prg(3, -1);
        select_chr_1k(m_chr);
    }

    const char* m_name;
    bool m_swapped;
    uint8_t m_prg16 = 0, m_prg8 = 0, m_control = 0;
    uint8_t m_chr[8] = {};
};

class board_vrc7 : public sim_board {
public:
    board_vrc7(const char* name, int pair_line) : m_name(name), m_pair_line(pair_line) {}
    const char* name() const override { return m_name; }
    uint8_t wiring() const override { return wiring_of(m_control & 3); }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_prg[0] = 0;
        m_prg[1] = 1;
        m_prg[2] = 2;
        m_control = m_mirroring == 1 ? 0 : 1;
        for (uint8_t& c : m_chr) c = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        int second = (address >> m_pair_line) & 1;
        int group = address >> 12;
        if (group == 0x8) {
            m_prg[second] = value & 0x3F;
        } else if (group == 0x9) {
            if (second) return; // sound
            m_prg[2] = value & 0x3F;
        } else if (group >= 0xA && group <= 0xD) {
            m_chr[(group - 0xA) * 2 + second] = value;
        } else if (group == 0xE && !second) {
            m_control = value;
        } else {
            return; // IRQ
        }
        update();
    }

    bool wram_readable() const override { return m_control & 0x80; }

private:
    void update()
    {
        select_prg_8k(m_prg[0], m_prg[1], m_prg[2]);
        select_chr_1k(m_chr);
    }

    const char* m_name;
    int m_pair_line;
    uint8_t m_prg[3] = {}, m_control = 0;
    uint8_t m_chr[8] = {};
};
