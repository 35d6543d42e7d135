// BNROM (mapper 34, the discrete board): any write to $8000-$FFFF selects
// a 32 KiB program bank; 8 KiB character RAM. (The NINA-001 board that
// shares the mapper number is not modelled.)
#pragma once

#include "../sim_board.h"

class board_bnrom : public sim_board {
public:
    board_bnrom() { set_bus_conflicts(true); }
    const char* name() const override { return "BNROM"; }

protected:
    uint32_t prg_page_size() const override { return 0x8000; }
    void on_reset() override
    {
        select_prg(0, 0);
        select_chr(0, 0);
    }
    void on_cpu_write(uint16_t, uint8_t value) override { select_prg(0, value); }
};
