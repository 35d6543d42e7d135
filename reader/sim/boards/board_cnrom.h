// CNROM (mapper 3): fixed 16 or 32 KiB program ROM, an 8 KiB character
// bank selected by any write to $8000-$FFFF.
#pragma once

#include "../sim_board.h"

class board_cnrom : public sim_board {
public:
    board_cnrom() { set_bus_conflicts(true); }
    const char* name() const override { return "CNROM"; }

protected:
    void on_reset() override
    {
        select_prg(0, 0);
        select_prg(1, 1);
        select_chr(0, 0);
    }
    void on_cpu_write(uint16_t, uint8_t value) override { select_chr(0, value); }
};
