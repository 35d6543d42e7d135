// GTROM (mapper 111, Cheapocabra): 32 KiB program banks of up to 512 KiB of
// flash, 16 KiB of character RAM in two 8 KiB banks, and nametable RAM of
// its own (four screens, two pages).
//
// The one register answers at $5000-$5FFF and $7000-$7FFF: bits 0-3 the
// program bank, bit 4 the character RAM bank, bit 5 the nametable page,
// bits 6-7 two LEDs. $8000-$FFFF belongs to the flash chip alone, so one
// 32 KiB window reaches every command address of every chip.
#pragma once

#include "../sim_board.h"

class board_gtrom : public sim_board {
public:
    const char* name() const override { return "GTROM"; }
    // The nametables live on the board: no CIRAM wiring to report.
    uint8_t wiring() const override { return 0; }

protected:
    uint32_t prg_page_size() const override { return 0x8000; }
    void on_reset() override
    {
        m_register = 0;
        update();
    }
    void on_cpu_write(uint16_t, uint8_t) override {}
    void low_write(uint16_t address, uint8_t value) override
    {
        if ((address & 0xF000) == 0x5000 || (address & 0xF000) == 0x7000) {
            m_register = value;
            update();
            return;
        }
        sim_board::low_write(address, value);
    }

private:
    void update()
    {
        select_prg(0, m_register & 0x0F);
        select_chr(0, (m_register >> 4) & 1);
    }

    uint8_t m_register = 0;
};
