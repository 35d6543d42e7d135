// Sunsoft boards: Sunsoft-3 (mapper 67), Sunsoft-4 (68) and the FME-7 /
// Sunsoft 5B (69). IRQs and sound are not modelled.
//
// FME-7: $8000 selects the command (bits 0-3), $A000 gives its parameter.
// Commands 0-7: 1 KiB CHR banks; 8: the $6000 window (bits 0-5 ROM bank,
// bit 6 RAM instead of ROM, bit 7 RAM enable: RAM selected but not enabled
// is open bus); 9-B: 8 KiB PRG banks at $8000, $A000, $C000 (the last bank
// is fixed at $E000); C: mirroring; D-F: IRQ.
//
// Sunsoft-4: $8000, $9000, $A000, $B000 2 KiB CHR banks; $C000, $D000 the
// nametable ROM banks and $E000 bits 0-1 mirroring, bit 4 nametables from
// ROM (not seen by the reader, which has no PPU nametables); $F000 bits 0-3
// 16 KiB PRG bank at $8000 (the last at $C000), bit 4 work RAM enable.
//
// Sunsoft-3: registers need A11 set: $8800, $9800, $A800, $B800 2 KiB CHR
// banks, $C800 and $D800 IRQ, $E800 mirroring, $F800 16 KiB PRG bank at
// $8000 (the last at $C000). No work RAM.
#pragma once

#include "../sim_board.h"

class board_fme7 : public sim_board {
public:
    const char* name() const override { return "FME-7"; }
    uint8_t wiring() const override { return wiring_of(m_mirror); }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        m_command = 0;
        m_low = 0;
        m_prg[0] = 0;
        m_prg[1] = 1;
        m_prg[2] = 2;
        for (uint8_t& c : m_chr) c = 0;
        m_mirror = m_mirroring == 1 ? 0 : 1;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        switch (address & 0xE000) {
        case 0x8000:
            m_command = value & 0x0F;
            return;
        case 0xA000:
            break;
        default:
            return; // sound
        }
        if (m_command < 8)
            m_chr[m_command] = value;
        else if (m_command == 8)
            m_low = value;
        else if (m_command < 0x0C)
            m_prg[m_command - 9] = value & 0x3F;
        else if (m_command == 0x0C)
            m_mirror = value & 3;
        else
            return;
        update();
    }

    bool low_read(uint16_t address, uint8_t* value) override
    {
        if (address < 0x6000) return false;
        if (!(m_low & 0x40)) {
            *value = prg().read(rom_offset(address));
            return true;
        }
        if (!(m_low & 0x80) || !wram().present()) return false;
        *value = wram().read(address & 0x1FFF);
        return true;
    }

    void low_write(uint16_t address, uint8_t value) override
    {
        if (address >= 0x6000 && (m_low & 0xC0) == 0xC0 && wram().present())
            wram().write(address & 0x1FFF, value);
    }

private:
    uint32_t rom_offset(uint16_t address)
    {
        uint32_t banks = prg().size() / 0x2000;
        uint32_t bank = banks ? (m_low & 0x3F) % banks : 0;
        return bank * 0x2000 + (address & 0x1FFF);
    }

    void update()
    {
        select_prg_8k(m_prg[0], m_prg[1], m_prg[2]);
        select_chr_1k(m_chr);
    }

    uint8_t m_command = 0, m_low = 0, m_mirror = 0;
    uint8_t m_prg[3] = {};
    uint8_t m_chr[8] = {};
};

class board_sunsoft4 : public sim_board {
public:
    const char* name() const override { return "Sunsoft-4"; }
    uint8_t wiring() const override { return wiring_of(m_control & 3); }

protected:
    uint32_t prg_page_size() const override { return 0x4000; }
    uint32_t chr_page_size() const override { return 0x800; }

    void on_reset() override
    {
        m_prg = 0;
        for (uint8_t& c : m_chr) c = 0;
        m_control = m_mirroring == 1 ? 0 : 1;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        int group = address >> 12;
        if (group < 0xC)
            m_chr[group - 8] = value;
        else if (group == 0xE)
            m_control = value;
        else if (group == 0xF)
            m_prg = value;
        else
            return; // nametable ROM banks
        update();
    }

    bool wram_readable() const override { return m_prg & 0x10; }

private:
    void update()
    {
        select_prg(0, m_prg & 0x0F);
        select_prg(1, -1);
        for (int i = 0; i < 4; ++i) select_chr(i, m_chr[i]);
    }

    uint8_t m_prg = 0, m_control = 0;
    uint8_t m_chr[4] = {};
};

class board_sunsoft3 : public sim_board {
public:
    const char* name() const override { return "Sunsoft-3"; }
    uint8_t wiring() const override { return wiring_of(m_mirror); }

protected:
    uint32_t prg_page_size() const override { return 0x4000; }
    uint32_t chr_page_size() const override { return 0x800; }

    void on_reset() override
    {
        m_prg = 0;
        for (uint8_t& c : m_chr) c = 0;
        m_mirror = m_mirroring == 1 ? 0 : 1;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        if (!(address & 0x0800)) return;
        int group = address >> 12;
        if (group < 0xC)
            m_chr[group - 8] = value;
        else if (group == 0xE)
            m_mirror = value & 3;
        else if (group == 0xF)
            m_prg = value & 0x0F;
        else
            return; // IRQ
        update();
    }

private:
    void update()
    {
        select_prg(0, m_prg);
        select_prg(1, -1);
        for (int i = 0; i < 4; ++i) select_chr(i, m_chr[i]);
    }

    uint8_t m_prg = 0, m_mirror = 0;
    uint8_t m_chr[4] = {};
};
