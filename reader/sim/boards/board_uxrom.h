// UxROM (mapper 2): a 16 KiB bank at $8000 selected by any write to
// $8000-$FFFF, the last 16 KiB bank fixed at $C000, 8 KiB character RAM.
// UNROM decodes three bank bits (128 KiB), UOROM four (256 KiB); without a
// variant every bit the memory needs is decoded (512 KiB flash boards).
//
// On the flash board the bank latch answers only at $C000-$FFFF and the
// flash chip is written only through $8000-$BFFF, as on reflashable UxROM
// boards: otherwise the unlock cycles would rewrite the bank register
// between the command and the data. A flash script therefore selects the
// bank with a write to $C000-$FFFF and puts command and data cycles in the
// $8000 window.
#pragma once

#include "../sim_board.h"

class board_uxrom : public sim_board {
public:
    // Both boards keep the ROM enabled during writes: bus conflicts.
    board_uxrom(const char* name, uint8_t bank_mask) : m_name(name), m_mask(bank_mask)
    {
        set_bus_conflicts(true);
    }
    const char* name() const override { return m_name; }

protected:
    void on_reset() override
    {
        m_bank = 0;
        update();
    }
    void on_cpu_write(uint16_t, uint8_t value) override
    {
        m_bank = value & m_mask;
        update();
    }
    bool flash_write_enabled(uint16_t address) const override { return address < 0xC000; }
    bool register_write_enabled(uint16_t address) const override { return address >= 0xC000; }

private:
    void update()
    {
        select_prg(0, m_bank);
        select_prg(1, -1);
        select_chr(0, 0);
    }

    const char* m_name;
    uint8_t m_mask;
    uint8_t m_bank = 0;
};
