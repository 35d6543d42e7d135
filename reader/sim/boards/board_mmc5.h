// MMC5 (mapper 5, ExROM boards: ELROM, EKROM, ETROM, EWROM).
//
// Registers at $5100-$5130 (writes only):
// - $5100 PRG mode: 0 one 32 KiB bank ($5117), 1 two 16 KiB ($5115, $5117),
//   2 16 KiB + 8 KiB + 8 KiB ($5115, $5116, $5117), 3 four 8 KiB
//   ($5114-$5117). Bank values count 8 KiB; larger windows ignore the low
//   bits. Bit 7 of $5114-$5116 picks ROM (1) or work RAM (0, bits 0-2 the RAM
//   bank); $5117 is always ROM.
// - $5101 CHR mode: 0 one 8 KiB bank, 1 two 4 KiB, 2 four 2 KiB, 3 eight
//   1 KiB, from $5120-$5127 (set A) or $5128-$512B (set B, for both pattern
//   tables). The reader never renders, so the set written last is the one
//   the PPU bus sees, as on the chip outside rendering. $5130 adds bits 8-9
//   to the bank values.
// - $5102 / $5103 work RAM protect: writes reach the RAM only while $5102
//   holds %10 and $5103 %01 in their low bits. Reads are never blocked.
// - $5105 nametable mapping: two bits per nametable, bit 0 of each is the
//   CIRAM A10 level (2 and 3, ExRAM and fill mode, are taken as CIRAM too).
// - $5113 work RAM bank at $6000-$7FFF (bits 0-2).
//
// Work RAM: bit 2 of a RAM bank number picks one of two chip sockets, bits
// 0-1 the 8 KiB page inside a 32 KiB chip. EKROM has one 8 KiB chip (banks
// 0-3 all show it), ETROM two 8 KiB chips (banks 0-3 and 4-7), EWROM one
// 32 KiB chip; the default board carries 64 KiB (two 32 KiB chips). A bank
// in an empty socket is open bus. IRQs, ExRAM, the multiplier and sound are
// not modelled.
#pragma once

#include "../sim_board.h"

class board_mmc5 : public sim_board {
public:
    explicit board_mmc5(const char* name) : m_name(name) {}
    const char* name() const override { return m_name; }

    uint8_t wiring() const override
    {
        uint8_t w = 0;
        for (int n = 0; n < 4; ++n)
            if ((m_nametables >> (2 * n)) & 1) w = static_cast<uint8_t>(w | (1 << n));
        return w;
    }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_prg_mode = 3;
        m_chr_mode = 0;
        m_protect1 = m_protect2 = 0;
        m_nametables = m_mirroring == 1 ? 0x44 : 0x50;
        m_ram_bank = 0;
        for (uint8_t& r : m_prg) r = 0xFF;
        for (uint16_t& r : m_chr) r = 0;
        m_chr_upper = 0;
        m_set_b = false;
        update();
    }

    void on_cpu_write(uint16_t, uint8_t) override {}

    bool low_read(uint16_t address, uint8_t* value) override
    {
        if (address < 0x6000) return false;
        return ram_read(m_ram_bank, address, value);
    }

    void low_write(uint16_t address, uint8_t value) override
    {
        if (address >= 0x6000) {
            ram_write(m_ram_bank, address, value);
            return;
        }
        if (address >= 0x5120 && address <= 0x512B) {
            m_chr[address - 0x5120] = static_cast<uint16_t>(value | (m_chr_upper << 8));
            m_set_b = address >= 0x5128;
        } else if (address >= 0x5114 && address <= 0x5117) {
            m_prg[address - 0x5114] = address == 0x5117 ? static_cast<uint8_t>(value | 0x80) : value;
        } else {
            switch (address) {
            case 0x5100:
                m_prg_mode = value & 3;
                break;
            case 0x5101:
                m_chr_mode = value & 3;
                break;
            case 0x5102:
                m_protect1 = value & 3;
                break;
            case 0x5103:
                m_protect2 = value & 3;
                break;
            case 0x5105:
                m_nametables = value;
                break;
            case 0x5113:
                m_ram_bank = value & 7;
                break;
            case 0x5130:
                m_chr_upper = value & 3;
                break;
            default:
                return;
            }
        }
        update();
    }

    bool high_read(uint16_t address, uint8_t* value) override
    {
        int bank = 0;
        if (!ram_window(address, &bank)) return false;
        if (!ram_read(bank, address, value)) *value = cpu_bus();
        return true;
    }

    bool high_write(uint16_t address, uint8_t value) override
    {
        int bank = 0;
        if (!ram_window(address, &bank)) return false;
        ram_write(bank, address, value);
        return true;
    }

private:
    // The register that maps the 8 KiB slot of `address` ($8000-$DFFF) in the
    // current PRG mode, and the value's low bits the window ignores.
    void slot_register(int slot, int* reg, int* ignore) const
    {
        switch (m_prg_mode) {
        case 0:
            *reg = 3;
            *ignore = 3;
            break;
        case 1:
            *reg = slot < 2 ? 1 : 3;
            *ignore = 1;
            break;
        case 2:
            *reg = slot < 2 ? 1 : slot;
            *ignore = slot < 2 ? 1 : 0;
            break;
        default:
            *reg = slot;
            *ignore = 0;
            break;
        }
    }

    // Whether `address` lies in a program window that maps work RAM; its RAM
    // bank.
    bool ram_window(uint16_t address, int* bank) const
    {
        int slot = (address - 0x8000) >> 13, reg = 0, ignore = 0;
        slot_register(slot, &reg, &ignore);
        uint8_t v = m_prg[reg];
        if (v & 0x80) return false;
        *bank = ((v & ~ignore) + (slot & ignore)) & 7;
        return true;
    }

    // Offset of RAM bank `bank` in the board's RAM, or -1 for an empty socket.
    long ram_offset(int bank) const
    {
        uint32_t size = static_cast<uint32_t>(wram().size());
        int chip = bank >> 2, page = bank & 3;
        switch (size) {
        case 0x2000:
            return chip == 0 ? 0 : -1;
        case 0x4000:
            return chip * 0x2000L;
        case 0x8000:
            return chip == 0 ? page * 0x2000L : -1;
        case 0x10000:
            return bank * 0x2000L;
        default:
            return -1;
        }
    }

    bool ram_read(int bank, uint16_t address, uint8_t* value)
    {
        long base = ram_offset(bank);
        if (base < 0) return false;
        *value = wram().read(static_cast<uint32_t>(base) + (address & 0x1FFF));
        return true;
    }

    void ram_write(int bank, uint16_t address, uint8_t value)
    {
        long base = ram_offset(bank);
        if (base < 0 || m_protect1 != 2 || m_protect2 != 1) return;
        wram().write(static_cast<uint32_t>(base) + (address & 0x1FFF), value);
    }

    void update()
    {
        for (int slot = 0; slot < 4; ++slot) {
            int reg = 0, ignore = 0;
            slot_register(slot, &reg, &ignore);
            select_prg(slot, ((m_prg[reg] & 0x7F) & ~ignore) + (slot & ignore));
        }
        select_wram(0);
        // 1 KiB slots per register, and the registers of each set by mode.
        int size = 8 >> m_chr_mode; // slots per bank
        for (int slot = 0; slot < 8; ++slot) {
            int index = slot / size; // bank number within the pattern space
            // Set A: the last register of each bank's slots. Set B: the
            // same inside one 4 KiB pattern table, shown in both.
            int reg = (index + 1) * size - 1;
            if (m_set_b) reg = size == 8 ? 11 : 8 + ((slot % 4) / size + 1) * size - 1;
            select_chr(slot, m_chr[reg] * size + slot % size);
        }
    }

    const char* m_name;
    uint8_t m_prg_mode = 3, m_chr_mode = 0;
    uint8_t m_protect1 = 0, m_protect2 = 0;
    uint8_t m_nametables = 0;
    uint8_t m_ram_bank = 0;
    uint8_t m_prg[4] = {};
    uint16_t m_chr[12] = {};
    uint8_t m_chr_upper = 0;
    bool m_set_b = false;
};
