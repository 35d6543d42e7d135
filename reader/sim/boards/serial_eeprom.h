// The serial EEPROMs of the Bandai boards on their two-wire line, bit by bit
// as the chips see the clock (SCL) and data (SDA) levels the mapper drives.
//
// 24C02 (256 bytes, I2C): a start (SDA falling while SCL is high), the
// device byte 1010 000 R/W, the word address byte, then data; bytes go most
// significant bit first, each followed by an acknowledge clock in which the
// receiver pulls SDA low. A write collects up to 8 bytes of one page and
// stores them at the stop (SDA rising while SCL is high); a read sends bytes
// from the current address for as long as the master acknowledges. A
// repeated start turns a write of the word address into a random read.
//
// X24C01 (128 bytes): no device byte; after the start one byte holds the
// 7-bit word address and, as its eighth bit, R/W; bytes go least
// significant bit first. Writes take up to 4 bytes of one page.
//
// After a stop that stored data the chip is busy with its write cycle and
// answers no selection for a while; a host must poll (start, select, look
// for the acknowledge) before the next command, as on the real chip. The
// busy time is counted in selections here, since the simulated reader has
// no clock of its own between requests.
#pragma once

#include <cstdint>
#include <vector>

#include "../sim_memory.h"

class serial_eeprom {
public:
    enum class kind { c24c02, x24c01 };

    explicit serial_eeprom(kind k) : m_kind(k) {}

    // New levels of the lines as the master drives them (true: released,
    // high). `memory` holds the chip's bytes.
    void drive(bool scl, bool sda, sim_memory& memory)
    {
        if (scl && m_scl) {
            if (m_sda && !sda)
                start();
            else if (!m_sda && sda)
                stop(memory);
        } else if (scl && !m_scl) {
            rising(sda);
        } else if (!scl && m_scl) {
            falling(memory);
        }
        m_scl = scl;
        m_sda = sda;
    }

    // The chip's own output on SDA: false while it pulls the line low.
    bool output() const { return m_out; }

private:
    enum class state { idle, select, address, write, read };
    static constexpr int busy_selections = 3;

    uint32_t size() const { return m_kind == kind::c24c02 ? 256 : 128; }
    uint32_t page() const { return m_kind == kind::c24c02 ? 8 : 4; }
    bool lsb_first() const { return m_kind == kind::x24c01; }

    void start()
    {
        m_pending.clear(); // a repeated start drops an unfinished write
        m_state = m_kind == kind::c24c02 ? state::select : state::address;
        m_bit = 0;
        m_shift = 0;
        m_out = true;
        m_clocked = false;
    }

    void stop(sim_memory& memory)
    {
        if (!m_pending.empty()) {
            for (auto& p : m_pending) memory.write(p.first, p.second);
            m_pending.clear();
            m_busy = busy_selections;
        }
        m_state = state::idle;
        m_out = true;
    }

    void rising(bool sda)
    {
        if (m_state == state::idle) return;
        m_clocked = true;
        if (m_bit < 8) {
            if (m_state != state::read) {
                m_shift = lsb_first() ? static_cast<uint8_t>(m_shift | (sda << m_bit))
                                      : static_cast<uint8_t>((m_shift << 1) | sda);
            }
        } else if (m_state == state::read) {
            m_master_ack = !sda;
        }
    }

    // Ends a clock; the fall that follows a start ends none.
    void falling(sim_memory& memory)
    {
        if (m_state == state::idle || !m_clocked) return;
        m_clocked = false;
        if (m_bit < 7) {
            ++m_bit;
            if (m_state == state::read) m_out = data_bit(m_bit);
            return;
        }
        if (m_bit == 7) {
            m_bit = 8;
            if (m_state == state::read)
                m_out = true; // the master's acknowledge
            else
                m_out = !take(m_shift);
            return;
        }
        // The acknowledge clock has ended: a read sends its first byte, or
        // the next one while the master acknowledges.
        m_bit = 0;
        m_shift = 0;
        m_out = true;
        if (m_state != state::read) return;
        if (m_begin_read) {
            m_begin_read = false;
        } else if (!m_master_ack) {
            m_state = state::idle;
            return;
        } else {
            m_address = (m_address + 1) % size();
        }
        m_byte = memory.read(m_address);
        m_out = data_bit(0);
    }

    // The bit the chip puts on SDA for bit `n` of the byte it sends.
    bool data_bit(int n) const { return (m_byte >> (lsb_first() ? n : 7 - n)) & 1; }

    // A received byte: whether the chip acknowledges it. Sets up what comes
    // next (m_state, and for a read the first byte).
    bool take(uint8_t value)
    {
        switch (m_state) {
        case state::select:
            if ((value & 0xFE) != 0xA0 || busy()) {
                m_state = state::idle;
                return false;
            }
            m_state = value & 1 ? state::read : state::address;
            if (m_state == state::read) begin_read();
            return true;
        case state::address:
            if (m_kind == kind::x24c01) {
                if (busy()) {
                    m_state = state::idle;
                    return false;
                }
                m_address = value & 0x7F;
                m_state = value & 0x80 ? state::read : state::write;
                if (m_state == state::read) begin_read();
                return true;
            }
            m_address = value % size();
            m_state = state::write;
            return true;
        case state::write:
            m_pending.emplace_back(m_address, value);
            m_address = (m_address & ~(page() - 1)) | ((m_address + 1) & (page() - 1));
            return true;
        default:
            return false;
        }
    }

    // The read starts at the current address once the acknowledge ends.
    void begin_read() { m_begin_read = true; }

    bool busy()
    {
        if (m_busy == 0) return false;
        --m_busy;
        return true;
    }

    kind m_kind;
    state m_state = state::idle;
    bool m_scl = true, m_sda = true, m_out = true;
    bool m_master_ack = false, m_begin_read = false, m_clocked = false;
    int m_bit = 0;
    uint8_t m_shift = 0, m_byte = 0;
    uint32_t m_address = 0;
    int m_busy = 0;
    std::vector<std::pair<uint32_t, uint8_t>> m_pending;
};
