#include "sim_memory.h"

sim_memory sim_memory::make_rom(std::vector<uint8_t> bytes)
{
    sim_memory m;
    m.m_kind = kind::rom;
    m.m_bytes = std::move(bytes);
    m.set_size(static_cast<uint32_t>(m.m_bytes.size()));
    return m;
}

sim_memory sim_memory::make_ram(uint32_t size, uint8_t fill)
{
    sim_memory m;
    m.m_kind = size ? kind::ram : kind::none;
    m.m_bytes.assign(size, fill);
    m.set_size(size);
    return m;
}

sim_memory sim_memory::make_flash(const flash_chip_model& model, const sim_clock& clock,
                                  const std::vector<uint8_t>& bytes)
{
    sim_memory m;
    m.m_kind = kind::flash;
    m.m_chip = std::make_unique<flash_chip>(model, clock);
    std::vector<uint8_t>& array = m.m_chip->array();
    if (!bytes.empty())
        for (size_t i = 0; i < array.size(); ++i) array[i] = bytes[i % bytes.size()];
    m.set_size(model.capacity);
    return m;
}

void sim_memory::set_size(uint32_t size)
{
    m_size = size;
    m_wrap_mask = size && (size & (size - 1)) == 0 ? size - 1 : 0;
}

uint8_t sim_memory::chip_read(uint32_t offset)
{
    return m_chip->read(offset);
}

void sim_memory::write(uint32_t offset, uint8_t value)
{
    if (m_chip)
        m_chip->write(offset, value);
    else if (m_kind == kind::ram && m_size)
        m_bytes[wrap(offset)] = value;
}

uint8_t sim_memory::peek(uint32_t offset) const
{
    if (m_chip) return m_chip->peek(offset);
    return m_size ? m_bytes[wrap(offset)] : 0;
}

std::vector<uint8_t>& sim_memory::bytes()
{
    return m_chip ? m_chip->array() : m_bytes;
}
const std::vector<uint8_t>& sim_memory::bytes() const
{
    return m_chip ? m_chip->array() : m_bytes;
}
