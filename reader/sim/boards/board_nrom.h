// NROM (mapper 0): 16 or 32 KiB of program ROM at $8000 (a 16 KiB ROM
// appears twice), 8 KiB of character memory, no registers.
#pragma once

#include "../sim_board.h"

class board_nrom : public sim_board {
public:
    const char* name() const override { return "NROM"; }

protected:
    void on_reset() override
    {
        select_prg(0, 0);
        select_prg(1, 1);
        select_chr(0, 0);
    }
    void on_cpu_write(uint16_t, uint8_t) override {}
};
