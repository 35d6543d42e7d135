// AxROM (mapper 7): a 32 KiB program bank selected by bits 0-2 (bit 3 on
// 512 KiB boards) of any write to $8000-$FFFF; bit 4 picks which nametable
// fills all four screens. 8 KiB character RAM.
//
// The wiring is single-screen, neither vertical nor horizontal: the board
// answers 0 (all nametables on CIRAM A10 low, the power-on screen).
#pragma once

#include "../sim_board.h"

class board_axrom : public sim_board {
public:
    // AMROM and AOROM conflict; ANROM and AN1ROM gate the ROM off during
    // writes with a 74HC02.
    board_axrom(const char* name, bool conflicts) : m_name(name) { set_bus_conflicts(conflicts); }
    const char* name() const override { return m_name; }
    uint8_t wiring() const override { return 0; }

protected:
    uint32_t prg_page_size() const override { return 0x8000; }
    void on_reset() override
    {
        select_prg(0, 0);
        select_chr(0, 0);
    }
    void on_cpu_write(uint16_t, uint8_t value) override { select_prg(0, value & 0x0F); }

private:
    const char* m_name;
};
