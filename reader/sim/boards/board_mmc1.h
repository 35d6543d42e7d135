// MMC1 (mapper 1, SxROM boards).
//
// Registers are loaded serially: each write to $8000-$FFFF shifts bit 0 of
// the value into a 5-bit shift register, and the fifth write copies it into
// the register chosen by address bits 13-14 (control, CHR bank 0, CHR bank
// 1, PRG bank). A write with bit 7 set clears the shift register and sets
// the control register's PRG mode to 3 (fixed last bank at $C000) — the
// reset bit that games write first, and the reason flash unlock cycles
// (0xAA, 0xA0) never complete a register load on an MMC1 flash board.
//
// Control: bits 0-1 mirroring, bits 2-3 PRG mode (0/1 32 KiB, 2 first bank
// fixed at $8000, 3 last bank fixed at $C000), bit 4 CHR mode (0 one 8 KiB
// bank, 1 two 4 KiB banks). PRG bank: bits 0-3 16 KiB bank, bit 4 work RAM
// disable (MMC1B). Board differences:
// - SNROM: CHR bank bit 4 (the chip's CHR A16 line) also disables work RAM.
// - SUROM: CHR bank bit 4 selects which 256 KiB half of 512 KiB program
//   memory both PRG windows use.
// - SOROM: 16 KiB of work RAM, CHR bank bit 3 selects its 8 KiB bank.
// - SXROM: 32 KiB of work RAM banked by CHR bank bits 2-3, and the 512 KiB
//   program selection of SUROM.
// All take the bits from CHR bank 0, as games that use them run in 8 KiB
// CHR mode.
#pragma once

#include "../sim_board.h"

struct mmc1_variant {
    const char* name;
    bool snrom_ram_disable; // CHR bank 0 bit 4 disables work RAM
    bool surom_outer_bank;  // CHR bank 0 bit 4 selects the 256 KiB half
    int wram_bank_shift;    // CHR bank 0 bit of the work RAM bank; -1 none
    int wram_bank_mask;
};

class board_mmc1 : public sim_board {
public:
    explicit board_mmc1(const mmc1_variant& v) : m_variant(v) {}
    const char* name() const override { return m_variant.name; }

protected:
    uint32_t prg_page_size() const override { return 0x4000; }
    uint32_t chr_page_size() const override { return 0x1000; }

    void on_reset() override
    {
        m_shift = 0;
        m_count = 0;
        m_control = 0x0C;
        m_chr0 = m_chr1 = m_prg = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        if (value & 0x80) {
            m_shift = 0;
            m_count = 0;
            m_control |= 0x0C;
            update();
            return;
        }
        m_shift = static_cast<uint8_t>((m_shift >> 1) | ((value & 1) << 4));
        if (++m_count < 5) return;
        switch ((address >> 13) & 3) {
        case 0:
            m_control = m_shift;
            break;
        case 1:
            m_chr0 = m_shift;
            break;
        case 2:
            m_chr1 = m_shift;
            break;
        default:
            m_prg = m_shift;
            break;
        }
        m_shift = 0;
        m_count = 0;
        update();
    }

    bool wram_readable() const override
    {
        if (m_prg & 0x10) return false;
        return !(m_variant.snrom_ram_disable && (m_chr0 & 0x10));
    }

private:
    void update()
    {
        int outer = m_variant.surom_outer_bank && (m_chr0 & 0x10) ? 16 : 0;
        int bank = m_prg & 0x0F;
        switch ((m_control >> 2) & 3) {
        case 0:
        case 1:
            select_prg(0, outer | (bank & ~1));
            select_prg(1, outer | (bank | 1));
            break;
        case 2:
            select_prg(0, outer);
            select_prg(1, outer | bank);
            break;
        default:
            select_prg(0, outer | bank);
            select_prg(1, outer | 0x0F);
            break;
        }
        if (m_variant.wram_bank_shift >= 0)
            select_wram((m_chr0 >> m_variant.wram_bank_shift) & m_variant.wram_bank_mask);
        if (m_control & 0x10) {
            select_chr(0, m_chr0);
            select_chr(1, m_chr1);
        } else {
            select_chr(0, m_chr0 & ~1);
            select_chr(1, m_chr0 | 1);
        }
    }

    mmc1_variant m_variant;
    uint8_t m_shift = 0;
    int m_count = 0;
    uint8_t m_control = 0x0C;
    uint8_t m_chr0 = 0, m_chr1 = 0, m_prg = 0;
};
