#include "sim_board.h"

namespace {

// Points the `window`-sized slots of page `slot` (page / window of them) at
// consecutive windows of the bank at `base`; slots past the map stay as they
// are.
template <size_t N> void map_page(uint32_t (&map)[N], uint32_t window, uint32_t page, uint32_t base, int slot)
{
    uint32_t per_page = page / window;
    for (uint32_t i = 0; i < per_page; ++i) {
        uint32_t s = static_cast<uint32_t>(slot) * per_page + i;
        if (s < N) map[s] = base + i * window;
    }
}

} // namespace

void sim_board::install(sim_memory prg, sim_memory chr, sim_memory wram, int mirroring)
{
    m_prg = std::move(prg);
    m_chr = std::move(chr);
    m_wram = std::move(wram);
    m_mirroring = mirroring;
    power_on();
}

void sim_board::power_on()
{
    for (uint32_t& o : m_prg_map) o = 0;
    for (uint32_t& o : m_chr_map) o = 0;
    m_wram_base = 0;
    on_reset();
}

uint32_t sim_board::bank_offset(int bank, uint32_t page, uint32_t size)
{
    int count = static_cast<int>(size / page);
    if (count == 0) return 0; // memory smaller than a page: mirrored
    bank %= count;
    if (bank < 0) bank += count;
    return static_cast<uint32_t>(bank) * page;
}

void sim_board::select_prg(int slot, int bank)
{
    uint32_t page = prg_page_size();
    map_page(m_prg_map, 0x2000, page, bank_offset(bank, page, m_prg.size()), slot);
}

void sim_board::select_chr(int slot, int bank)
{
    uint32_t page = chr_page_size();
    map_page(m_chr_map, 0x400, page, bank_offset(bank, page, m_chr.size()), slot);
}

void sim_board::select_wram(int bank)
{
    m_wram_base = bank_offset(bank, 0x2000, m_wram.size());
}

uint32_t sim_board::prg_offset(uint16_t address) const
{
    return m_prg_map[(address - 0x8000) >> 13] + (address & 0x1FFF);
}

uint32_t sim_board::chr_offset(uint16_t address) const
{
    return m_chr_map[address >> 10] + (address & 0x3FF);
}

bool sim_board::low_read(uint16_t address, uint8_t* value)
{
    if (address < 0x6000 || !m_wram.present() || !wram_readable()) return false;
    *value = m_wram.read(m_wram_base + (address & 0x1FFF));
    return true;
}

void sim_board::low_write(uint16_t address, uint8_t value)
{
    if (address >= 0x6000 && m_wram.present() && wram_readable() && wram_writable())
        m_wram.write(m_wram_base + (address & 0x1FFF), value);
}

uint8_t sim_board::cpu_read(uint16_t address)
{
    if (address >= 0x8000) {
        uint8_t value = 0;
        if (high_read(address, &value))
            m_cpu_bus = value;
        else if (m_prg.present())
            m_cpu_bus = m_prg.read(prg_offset(address));
    } else if (address >= 0x4020) {
        uint8_t value = 0;
        if (low_read(address, &value)) m_cpu_bus = value;
    }
    return m_cpu_bus;
}

void sim_board::cpu_write(uint16_t address, uint8_t value)
{
    m_cpu_bus = value;
    if (address < 0x8000) {
        if (address >= 0x4020) low_write(address, value);
        return;
    }
    if (high_write(address, value)) return;
    if (m_bus_conflicts && !flash_board() && m_prg.present()) {
        value &= m_prg.read(prg_offset(address));
        m_cpu_bus = value;
    }
    // The flash chip sees the cycle with the banks as they were; the
    // registers latch the value at the end of it.
    if (flash_board() && flash_write_enabled(address)) m_prg.write(prg_offset(address), value);
    if (!flash_board() || register_write_enabled(address)) on_cpu_write(address, value);
}

uint8_t sim_board::ppu_read(uint16_t address)
{
    address &= 0x3FFF;
    if (address < 0x2000 && m_chr.present() && chr_enabled(address)) {
        m_ppu_bus = m_chr.read(chr_offset(address));
        on_ppu_read(address);
    }
    return m_ppu_bus;
}

void sim_board::ppu_write(uint16_t address, uint8_t value)
{
    address &= 0x3FFF;
    m_ppu_bus = value;
    if (address < 0x2000 && m_chr.present() && chr_enabled(address) && chr_writable(chr_offset(address)))
        m_chr.write(chr_offset(address), value);
}

void sim_board::cpu_read_block(uint16_t address, uint8_t* out, int count)
{
    for (int i = 0; i < count; ++i) out[i] = cpu_read(static_cast<uint16_t>(address + i));
}

void sim_board::ppu_read_block(uint16_t address, uint8_t* out, int count)
{
    for (int i = 0; i < count; ++i) out[i] = ppu_read(static_cast<uint16_t>(address + i));
}
