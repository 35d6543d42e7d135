// Namco 108 and its variants (mappers 206, 88, 154, 95, 76).
//
// Two registers at $8000-$9FFF, told apart by A0: $8000 bits 0-2 pick which
// of R0-R7 the next $8001 write loads. R6 is the 8 KiB program bank at
// $8000, R7 the one at $A000 (4 bits: 128 KiB); the second-last and last
// banks are fixed at $C000 and $E000. There is no mode bit, no work RAM and
// no mirroring register on the plain chip ($A000-$FFFF decode nothing), and
// no bus conflicts.
//
// Character banks by board:
// - 206 (DxROM, Namco 3401-3417): R0, R1 2 KiB at $0000/$0800 (low bit
//   ignored), R2-R5 1 KiB at $1000-$1C00; 6 bits, 64 KiB.
// - 88 and 154: as 206, but CHR A16 follows the pattern table: R0 and R1
//   always select from the first 64 KiB, R2-R5 from the second (128 KiB).
//   154 also takes bit 6 of any write to $8000-$FFFF as the single screen.
// - 95: as 206 with 32 KiB; bit 5 of R0 and R1 drives CIRAM A10 for the
//   nametables at $2000/$2400 and $2800/$2C00.
// - 76: R2-R5 are 2 KiB banks at $0000, $0800, $1000, $1800 (128 KiB); R0
//   and R1 select nothing.
#pragma once

#include "../sim_board.h"

enum class namco108_kind { n206, n88, n154, n95, n76 };

class board_namco108 : public sim_board {
public:
    board_namco108(const char* name, namco108_kind kind) : m_name(name), m_kind(kind) {}
    const char* name() const override { return m_name; }

    uint8_t wiring() const override
    {
        if (m_kind == namco108_kind::n154) return m_screen ? 15 : 0;
        if (m_kind == namco108_kind::n95) {
            uint8_t low = (m_r[0] >> 5) & 1, high = (m_r[1] >> 5) & 1;
            return static_cast<uint8_t>(low | (low << 1) | (high << 2) | (high << 3));
        }
        return sim_board::wiring();
    }

protected:
    uint32_t prg_page_size() const override { return 0x2000; }
    uint32_t chr_page_size() const override { return 0x400; }

    void on_reset() override
    {
        for (uint8_t& r : m_r) r = 0;
        m_select = 0;
        m_screen = 0;
        update();
    }

    void on_cpu_write(uint16_t address, uint8_t value) override
    {
        if (m_kind == namco108_kind::n154) m_screen = (value >> 6) & 1;
        if (address < 0xA000) {
            if (address & 1)
                m_r[m_select & 7] = value;
            else
                m_select = value;
        }
        update();
    }

private:
    void update()
    {
        select_prg(0, m_r[6] & 0x0F);
        select_prg(1, m_r[7] & 0x0F);
        select_prg(2, -2);
        select_prg(3, -1);
        if (m_kind == namco108_kind::n76) {
            for (int i = 0; i < 4; ++i) {
                select_chr(2 * i, (m_r[2 + i] & 0x3F) * 2);
                select_chr(2 * i + 1, (m_r[2 + i] & 0x3F) * 2 + 1);
            }
            return;
        }
        uint8_t mask = m_kind == namco108_kind::n95 ? 0x1F : 0x3F;
        uint8_t low_half = 0, high_half = 0; // CHR A16 of the two pattern tables
        if (m_kind == namco108_kind::n88 || m_kind == namco108_kind::n154) high_half = 0x40;
        for (int i = 0; i < 2; ++i) {
            int bank = (m_r[i] & mask & 0xFE) | low_half;
            select_chr(2 * i, bank);
            select_chr(2 * i + 1, bank | 1);
        }
        for (int i = 0; i < 4; ++i) select_chr(4 + i, (m_r[2 + i] & mask) | high_half);
    }

    const char* m_name;
    namco108_kind m_kind;
    uint8_t m_r[8] = {};
    uint8_t m_select = 0;
    uint8_t m_screen = 0;
};
