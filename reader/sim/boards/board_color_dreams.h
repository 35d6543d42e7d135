// Color Dreams (mapper 11): any write to $8000-$FFFF selects a 32 KiB
// program bank with bits 0-1 and an 8 KiB character bank with bits 4-7.
#pragma once

#include "../sim_board.h"

class board_color_dreams : public sim_board {
public:
    board_color_dreams() { set_bus_conflicts(true); }
    const char* name() const override { return "Color Dreams"; }

protected:
    uint32_t prg_page_size() const override { return 0x8000; }
    void on_reset() override { on_cpu_write(0x8000, 0); }
    void on_cpu_write(uint16_t, uint8_t value) override
    {
        select_prg(0, value & 0x03);
        select_chr(0, value >> 4);
    }
};
