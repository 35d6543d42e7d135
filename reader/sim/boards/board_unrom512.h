// UNROM 512 (mapper 30) in its self-flashable wiring: a 16 KiB bank at
// $8000 and the last 16 KiB bank fixed at $C000, as UxROM, up to 512 KiB of
// program flash; 32 KiB of character RAM in four 8 KiB banks.
//
// The latch answers at $C000-$FFFF: bits 0-4 the program bank, bits 5-6
// the character RAM bank, bit 7 the screen of the one-screen variant. The
// flash chip is written only through $8000-$BFFF, so writing the flash
// never moves a bank, and nothing conflicts on the bus. The command cycles
// of a chip that compares A14-A0 therefore need the latch written between
// them (0x5555 lies in bank 1, 0x2AAA in bank 0), which is how a game
// flashes its own save data.
//
// Variants by nametable wiring: solder pads (vertical or horizontal, from
// the image), mapper-controlled one screen (latch bit 7), four screens in
// the character RAM (the board answers no CIRAM wiring).
#pragma once

#include "../sim_board.h"

class board_unrom512 : public sim_board {
public:
    enum class screens { solder, one, four };
    board_unrom512(const char* name, screens s) : m_name(name), m_screens(s) {}
    const char* name() const override { return m_name; }
    uint8_t wiring() const override
    {
        switch (m_screens) {
        case screens::one:
            return m_latch & 0x80 ? 15 : 0;
        case screens::four:
            return 0;
        default:
            return sim_board::wiring();
        }
    }

protected:
    void on_reset() override
    {
        m_latch = 0;
        update();
    }
    void on_cpu_write(uint16_t, uint8_t value) override
    {
        m_latch = value;
        update();
    }
    bool flash_write_enabled(uint16_t address) const override { return address < 0xC000; }
    bool register_write_enabled(uint16_t address) const override { return address >= 0xC000; }

private:
    void update()
    {
        select_prg(0, m_latch & 0x1F);
        select_prg(1, -1);
        select_chr(0, (m_latch >> 5) & 3);
    }

    const char* m_name;
    screens m_screens;
    uint8_t m_latch = 0;
};
