// Simulated parallel NOR flash chips that obey JEDEC-style command sequences.
//
// A chip sees bus cycles at chip offsets (the board has already turned the
// bus address into the offset its address lines carry). Command cycles are
// recognised by the offset bits the chip decodes (`command_mask`): chips
// that decode A14-A0 need 0x5555/0x2AAA, chips that decode A10-A0 accept
// 0x555/0x2AA too. Any write that breaks a sequence returns the chip to
// reading its array, as the datasheets require; writes during an embedded
// program or erase are ignored. Programming can only clear bits.
//
// Program and erase take the datasheet's typical time on the shared
// `sim_clock`; until then `busy()` is true and reads return the status bits
// (DQ7 data# polling, DQ6 toggling on every read, DQ3 during erase).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim_clock.h"

struct flash_chip_model {
    const char* name;         // upper case, as users name it: "AM29F040B"
    uint8_t manufacturer_id;  // autoselect offset 0
    uint8_t device_id;        // autoselect offset 1
    uint32_t capacity;        // bytes
    uint32_t command_mask;    // offset bits compared in command cycles
    uint32_t sector_size;     // uniform sector size for sector erase; 0: none
    uint32_t page_size;       // 0: byte program; else page write of this size
    uint32_t program_us;      // typical time per byte (per page for page write)
    uint32_t sector_erase_us; // typical sector erase time
    uint32_t chip_erase_us;   // typical chip erase time
};

// Every chip the simulation knows; `count` receives the number of entries.
const flash_chip_model* flash_chip_models(size_t* count);
// Looks a chip up by name, ignoring case; a name without the revision
// letter ("AM29F040", "SST39SF010") finds the part. Null when unknown.
const flash_chip_model* flash_chip_model_find(const std::string& name);

class flash_chip {
public:
    // The chip starts erased (all 0xFF) in read-array mode.
    flash_chip(const flash_chip_model& model, const sim_clock& clock);

    const flash_chip_model& model() const { return m_model; }

    // One bus read at `offset` (taken modulo the capacity).
    uint8_t read(uint32_t offset);
    // One bus write cycle at `offset`.
    void write(uint32_t offset, uint8_t value);
    // True while an embedded program or erase runs. A page-write chip starts
    // writing a partly loaded page once no byte arrived for 200 us.
    bool busy();
    // When the last program or erase ends (the clock time); not in the
    // future when idle.
    uint64_t busy_until() const { return m_busy_until; }
    // The array byte without any side effect (for saving and tests).
    uint8_t peek(uint32_t offset) const;

    // The whole array, e.g. loaded from an image; stuck bits still apply.
    std::vector<uint8_t>& array() { return m_array; }
    const std::vector<uint8_t>& array() const { return m_array; }
    // True once a program or erase changed the array since the last clear.
    bool modified() const { return m_modified; }
    void clear_modified() { m_modified = false; }

    // Fault: the bits of `mask` at `offset` always read as in `value`;
    // neither programming nor erasing changes them.
    void stick_bits(uint32_t offset, uint8_t mask, uint8_t value);

private:
    enum class state {
        read_array,
        unlock_1,    // AA seen at 5555
        unlock_2,    // 55 seen at 2AAA
        program,     // A0: next write is the data
        page_load,   // page-write chips: collecting the page
        erase_setup, // 80 seen
        erase_unlock_1,
        erase_unlock_2,
        autoselect,
        autoselect_unlock_1,
        autoselect_unlock_2,
    };
    enum class work { none, program, erase };

    bool is_command(uint32_t offset, uint32_t command) const;
    void write_command(uint32_t offset, uint8_t value);
    void program_byte(uint32_t offset, uint8_t value);
    void page_commit();
    void settle();
    void erase_range(uint32_t start, uint32_t length, uint32_t duration_us);
    void start_work(work kind, uint32_t duration_us, uint8_t data);
    uint8_t stuck(uint32_t offset, uint8_t value) const;

    const flash_chip_model& m_model;
    const sim_clock& m_clock;
    std::vector<uint8_t> m_array;
    std::map<uint32_t, std::pair<uint8_t, uint8_t>> m_stuck; // offset -> mask, value
    state m_state = state::read_array;
    work m_work = work::none;
    uint64_t m_busy_until = 0;
    uint8_t m_work_data = 0; // the byte being programmed, for DQ7
    bool m_toggle = false;   // DQ6
    bool m_modified = false;
    // page write: the page being loaded and which of its bytes arrived
    static constexpr uint32_t no_page = 0xFFFFFFFF;
    uint32_t m_page_base = no_page;
    std::vector<int> m_page; // -1: not loaded
    uint64_t m_page_loaded_at = 0;
};
