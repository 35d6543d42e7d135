#include "flash_chip.h"

#include <algorithm>
#include <cctype>

// Sizes, identification codes, decoded command address bits and typical
// times from the makers' datasheets:
// - AMD Am29F010: 128 KiB, 01/20, command addresses on A14-A0, eight 16 KiB
//   sectors, 14 us byte program, 1 s sector and chip erase.
// - AMD Am29F040B: 512 KiB, 01/A4, A10-A0 decoded (555/2AA; 5555/2AAA alias),
//   eight 64 KiB sectors, 7 us byte program, 1 s sector, 8 s chip erase.
// - SST39SF010A/020A/040: 128/256/512 KiB, BF/B5, B6, B7, A14-A0 decoded,
//   uniform 4 KiB sectors, 14 us byte program, 18 ms sector, 70 ms chip erase.
// - Macronix MX29F040: 512 KiB, C2/A4, command set of the Am29F040 (A10-A0),
//   eight 64 KiB sectors, times as the Am29F040B.
// - Winbond W29C020: 256 KiB, DA/45, A14-A0, 128-byte page write that erases
//   the page itself (no erase step needed), 10 ms write cycle per page,
//   50 ms software chip erase.
// - Winbond W49F002: 256 KiB, DA/0B, A14-A0, byte program 35 us, chip erase
//   100 ms; its boot/parameter blocks are not uniform, so no sector erase here.
// - Atmel AT49F040: 512 KiB, 1F/13, A14-A0, byte program 50 us, chip erase
//   10 s; chip erase only.
static const flash_chip_model models[] = {
    {"AM29F010", 0x01, 0x20, 0x20000, 0x7FFF, 0x4000, 0, 14, 1000000, 1000000},
    {"AM29F040B", 0x01, 0xA4, 0x80000, 0x07FF, 0x10000, 0, 7, 1000000, 8000000},
    {"SST39SF010A", 0xBF, 0xB5, 0x20000, 0x7FFF, 0x1000, 0, 14, 18000, 70000},
    {"SST39SF020A", 0xBF, 0xB6, 0x40000, 0x7FFF, 0x1000, 0, 14, 18000, 70000},
    {"SST39SF040", 0xBF, 0xB7, 0x80000, 0x7FFF, 0x1000, 0, 14, 18000, 70000},
    {"MX29F040", 0xC2, 0xA4, 0x80000, 0x07FF, 0x10000, 0, 7, 1000000, 8000000},
    {"W29C020", 0xDA, 0x45, 0x40000, 0x7FFF, 0, 128, 10000, 0, 50000},
    {"W49F002", 0xDA, 0x0B, 0x40000, 0x7FFF, 0, 0, 35, 0, 100000},
    {"AT49F040", 0x1F, 0x13, 0x80000, 0x7FFF, 0, 0, 50, 0, 10000000},
};

const flash_chip_model* flash_chip_models(size_t* count)
{
    *count = sizeof models / sizeof models[0];
    return models;
}

const flash_chip_model* flash_chip_model_find(const std::string& name)
{
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const flash_chip_model& m : models)
        if (upper == m.name) return &m;
    // Names of the same parts without their revision letters.
    static const char* const aliases[][2] = {
        {"AM29F040", "AM29F040B"},
        {"SST39SF010", "SST39SF010A"},
        {"SST39SF020", "SST39SF020A"},
        {"W49F002U", "W49F002"},
    };
    for (const auto& a : aliases)
        if (upper == a[0]) return flash_chip_model_find(a[1]);
    return nullptr;
}

flash_chip::flash_chip(const flash_chip_model& model, const sim_clock& clock)
    : m_model(model), m_clock(clock), m_array(model.capacity, 0xFF)
{
}

// The byte-load window of page-write chips (W29C020: 200 us at most).
constexpr uint64_t page_load_timeout_us = 200;

void flash_chip::settle()
{
    if (m_state == state::page_load && m_page_base != no_page &&
        m_clock.now_us >= m_page_loaded_at + page_load_timeout_us)
        page_commit();
}

bool flash_chip::busy()
{
    settle();
    return m_work != work::none && m_clock.now_us < m_busy_until;
}

bool flash_chip::is_command(uint32_t offset, uint32_t command) const
{
    return (offset & m_model.command_mask) == (command & m_model.command_mask);
}

uint8_t flash_chip::stuck(uint32_t offset, uint8_t value) const
{
    auto it = m_stuck.find(offset);
    if (it == m_stuck.end()) return value;
    return static_cast<uint8_t>((value & ~it->second.first) | (it->second.second & it->second.first));
}

uint8_t flash_chip::peek(uint32_t offset) const
{
    return m_array[offset % m_model.capacity];
}

void flash_chip::stick_bits(uint32_t offset, uint8_t mask, uint8_t value)
{
    offset %= m_model.capacity;
    m_stuck[offset] = {mask, value};
    m_array[offset] = stuck(offset, m_array[offset]);
}

uint8_t flash_chip::read(uint32_t offset)
{
    offset %= m_model.capacity;
    if (m_state == state::page_load) page_commit(); // reading ends the page load
    if (busy()) {
        // Status read: DQ7 is the complement of the bit being programmed
        // (0 while erasing), DQ6 toggles on every read, DQ3 marks an erase.
        m_toggle = !m_toggle;
        uint8_t status = m_toggle ? 0x40 : 0x00;
        if (m_work == work::program)
            status |= static_cast<uint8_t>(~m_work_data & 0x80);
        else
            status |= 0x08;
        return status;
    }
    if (m_state == state::autoselect) {
        switch (offset & 0x03) {
        case 0:
            return m_model.manufacturer_id;
        case 1:
            return m_model.device_id;
        default:
            return 0x00; // sector protection: unprotected
        }
    }
    return m_array[offset];
}

void flash_chip::start_work(work kind, uint32_t duration_us, uint8_t data)
{
    m_work = kind;
    m_work_data = data;
    m_busy_until = m_clock.now_us + m_clock.scaled(duration_us);
    m_modified = true;
}

void flash_chip::program_byte(uint32_t offset, uint8_t value)
{
    m_array[offset] = stuck(offset, static_cast<uint8_t>(m_array[offset] & value));
    start_work(work::program, m_model.program_us, value);
}

void flash_chip::page_commit()
{
    m_state = state::read_array;
    if (m_page_base == no_page) return; // nothing was loaded
    // The page write replaces the whole page: bytes that were not loaded
    // read back erased.
    for (uint32_t i = 0; i < m_page.size(); ++i) {
        uint32_t at = m_page_base + i;
        m_array[at] = stuck(at, m_page[i] < 0 ? 0xFF : static_cast<uint8_t>(m_page[i]));
    }
    start_work(work::program, m_model.program_us, m_array[m_page_base + m_page.size() - 1]);
}

void flash_chip::erase_range(uint32_t start, uint32_t length, uint32_t duration_us)
{
    for (uint32_t i = start; i < start + length; ++i) m_array[i] = stuck(i, 0xFF);
    start_work(work::erase, duration_us, 0xFF);
}

void flash_chip::write(uint32_t offset, uint8_t value)
{
    offset %= m_model.capacity;
    if (busy()) return; // embedded algorithm running: commands are ignored
    if (m_state == state::page_load) {
        uint32_t base = offset - offset % m_model.page_size;
        if (m_page_base == no_page) m_page_base = base;
        if (base != m_page_base) {
            page_commit(); // a write outside the page ends the load
            return;
        }
        m_page[offset - base] = value;
        m_page_loaded_at = m_clock.now_us;
        if (std::none_of(m_page.begin(), m_page.end(), [](int b) { return b < 0; })) page_commit();
        return;
    }
    write_command(offset, value);
}

void flash_chip::write_command(uint32_t offset, uint8_t value)
{
    bool at_5555 = is_command(offset, 0x5555);
    bool at_2aaa = is_command(offset, 0x2AAA);
    switch (m_state) {
    case state::read_array:
    case state::autoselect:
        if (value == 0xF0)
            m_state = state::read_array;
        else if (value == 0xAA && at_5555)
            m_state = m_state == state::autoselect ? state::autoselect_unlock_1 : state::unlock_1;
        else if (m_state != state::autoselect)
            m_state = state::read_array;
        return;
    case state::unlock_1:
    case state::autoselect_unlock_1:
        if (value == 0x55 && at_2aaa)
            m_state = m_state == state::unlock_1 ? state::unlock_2 : state::autoselect_unlock_2;
        else
            m_state = m_state == state::unlock_1 ? state::read_array : state::autoselect;
        return;
    case state::unlock_2:
    case state::autoselect_unlock_2: {
        bool in_id = m_state == state::autoselect_unlock_2;
        m_state = in_id ? state::autoselect : state::read_array;
        if (!at_5555) return;
        if (value == 0xF0)
            m_state = state::read_array;
        else if (value == 0x90)
            m_state = state::autoselect;
        else if (value == 0xA0 && !in_id) {
            if (m_model.page_size == 0) {
                m_state = state::program;
            } else {
                m_state = state::page_load;
                m_page.assign(m_model.page_size, -1);
                m_page_base = no_page; // set by the first data byte
            }
        } else if (value == 0x80 && !in_id)
            m_state = state::erase_setup;
        return;
    }
    case state::program:
        m_state = state::read_array;
        program_byte(offset, value);
        return;
    case state::page_load:
        return; // handled in write()
    case state::erase_setup:
        m_state = value == 0xAA && at_5555 ? state::erase_unlock_1 : state::read_array;
        return;
    case state::erase_unlock_1:
        m_state = value == 0x55 && at_2aaa ? state::erase_unlock_2 : state::read_array;
        return;
    case state::erase_unlock_2:
        m_state = state::read_array;
        if (value == 0x10 && at_5555) {
            erase_range(0, m_model.capacity, m_model.chip_erase_us);
        } else if (value == 0x30 && m_model.sector_size != 0) {
            uint32_t start = offset - offset % m_model.sector_size;
            erase_range(start, m_model.sector_size, m_model.sector_erase_us);
        } else if (value == 0x60 && at_5555) {
            m_state = state::autoselect; // the six-cycle ID entry of page-write chips
        }
        return;
    }
}
