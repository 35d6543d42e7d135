#include "flash_bus_natives.h"

#include <utility>
#include <vector>

#include "engine/api.h"
#include "program_natives.h"

namespace {

enum side_index { cpu_side = 0, ppu_side = 1 };

constexpr value_range cpu_bus = {0x4000, 0xFFFF};
constexpr value_range ppu_bus = {0x0000, 0x3FFF};
constexpr value_range byte_values = {0x00, 0xFF};
// The longest a script may wait for one byte: a chip erase of the slowest
// chips of the table (AT49F040: 10 s typical) with room to spare.
constexpr value_range wait_ms = {1, 120000};

flash_memory& memory_of(program_context& c, side_index s)
{
    return s == cpu_side ? c.job.cpu : c.job.ppu;
}

const value_range& bus_of(side_index s)
{
    return s == cpu_side ? cpu_bus : ppu_bus;
}

void slot_int(engine::vm* v, const char* key, int32_t value)
{
    engine::push_string(v, key);
    engine::push_integer(v, value);
    engine::new_slot(v, -3);
}

int device_info(engine::vm* v, side_index s)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        const flash_memory& m = memory_of(c, s);
        const flash_device& d = m.device;
        engine::new_table(v);
        engine::push_string(v, "name");
        engine::push_string(v, d.name.c_str());
        engine::new_slot(v, -3);
        slot_int(v, "capacity", d.capacity);
        slot_int(v, "pagesize", d.pagesize);
        slot_int(v, "erase_wait", d.erase_wait);
        engine::push_string(v, "erase_require");
        engine::push_bool(v, d.erase_require);
        engine::new_slot(v, -3);
        slot_int(v, "command_mask", d.command_mask);
        slot_int(v, "sector_size", d.sector_size);
        slot_int(v, "sector_erase", d.sector_erase);
        slot_int(v, "id_manufacurer", d.id_manufacurer);
        slot_int(v, "id_device", d.id_device);
        engine::push_string(v, "auto");
        engine::push_bool(v, m.device_auto);
        engine::new_slot(v, -3);
        return 1;
    });
}

int native_cpu_device(engine::vm* v)
{
    return device_info(v, cpu_side);
}
int native_ppu_device(engine::vm* v)
{
    return device_info(v, ppu_side);
}

// [[address, value], ...] at index 3, each address on the side's bus and
// each value a byte.
int pairs_read(engine::vm* v, side_index s, std::vector<std::pair<int32_t, uint8_t>>* out)
{
    if (engine::top(v) != 3)
        return script_raise(v, "argument number error");
    if (engine::type_of(v, 3) != engine::value_type::array)
        return script_raise(v, "argument type error");
    const int n = engine::size(v, 3);
    out->clear();
    for (int i = 0; i < n; ++i) {
        engine::push_integer(v, i);
        if (engine::get(v, 3) != engine::status::ok) {
            engine::reset_error(v);
            return script_raise(v, "script type error");
        }
        const int pair = engine::top(v);
        int32_t cell[2] = {0, 0};
        bool ok = engine::type_of(v, pair) == engine::value_type::array && engine::size(v, pair) == 2;
        for (int k = 0; ok && k < 2; ++k) {
            engine::push_integer(v, k);
            ok = engine::get(v, pair) == engine::status::ok && script_arg_int(v, engine::top(v), &cell[k]);
            if (!ok)
                engine::reset_error(v);
            engine::set_top(v, pair);
        }
        engine::pop(v, 1);
        if (!ok)
            return script_raise(v, "script type error");
        if (int r = script_check_range(v, "address", cell[0], bus_of(s)); r < 0)
            return r;
        if (int r = script_check_range(v, "data", cell[1], byte_values); r < 0)
            return r;
        out->emplace_back(cell[0], static_cast<uint8_t>(cell[1]));
    }
    return 0;
}

int address_arg(engine::vm* v, side_index s, int count, int32_t* args)
{
    if (int r = script_args_int(v, count, args); r < 0)
        return r;
    return script_check_range(v, "address", args[0], bus_of(s));
}

// ---------------------------------------------------------------------------
// Checking pass

template <side_index S>
int check_read_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        int32_t address = 0;
        if (int r = address_arg(v, S, 1, &address); r < 0)
            return r;
        engine::push_integer(v, 0xFF);
        return 1;
    });
}

template <side_index S>
int check_cycles(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        std::vector<std::pair<int32_t, uint8_t>> pairs;
        return pairs_read(v, S, &pairs);
    });
}

template <side_index S>
int any_unlock_cycles(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        std::vector<std::pair<int32_t, uint8_t>> pairs;
        if (int r = pairs_read(v, S, &pairs); r < 0)
            return r;
        memory_of(c, S).unlock = std::move(pairs);
        return 0;
    });
}

template <side_index S>
int check_wait_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        int32_t args[3];
        if (int r = address_arg(v, S, 3, args); r < 0)
            return r;
        if (int r = script_check_range(v, "data", args[1], byte_values); r < 0)
            return r;
        if (int r = script_check_range(v, "wait", args[2], wait_ms); r < 0)
            return r;
        return script_return_bool(v, true);
    });
}

// The ID natives outside the identify pass: the pass's road is the same
// whether or not the IDs were read.
int skip_id(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int { return 0; });
}

int skip_id_record(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        int32_t args[4];
        return script_args_int(v, 4, args);
    });
}

// ---------------------------------------------------------------------------
// Identify and program passes

template <side_index S>
int write_read_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        int32_t address = 0;
        if (int r = address_arg(v, S, 1, &address); r < 0)
            return r;
        flash_memory& m = memory_of(c, S);
        if (int r = flash_bus_idle_wait(v, c, S == cpu_side, S == ppu_side); r < 0)
            return r;
        uint8_t byte = 0xFF;
        m.ops->read(c.job.handle, &null_progress, address, 1, &byte);
        engine::push_integer(v, byte);
        return 1;
    });
}

template <side_index S>
int write_cycles(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        std::vector<std::pair<int32_t, uint8_t>> pairs;
        if (int r = pairs_read(v, S, &pairs); r < 0)
            return r;
        // A CPU write may switch the banks either side's reader request uses.
        if (int r = flash_bus_idle_wait(v, c, true, true); r < 0)
            return r;
        flash_cycles_write(c, memory_of(c, S), pairs);
        return 0;
    });
}

template <side_index S>
int write_wait_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        int32_t args[3];
        if (int r = address_arg(v, S, 3, args); r < 0)
            return r;
        if (int r = script_check_range(v, "data", args[1], byte_values); r < 0)
            return r;
        if (int r = script_check_range(v, "wait", args[2], wait_ms); r < 0)
            return r;
        flash_memory& m = memory_of(c, S);
        uint8_t byte = 0;
        for (int32_t waited = 0;; ++waited) {
            m.ops->read(c.job.handle, &null_progress, args[0], 1, &byte);
            if (byte == args[1])
                return script_return_bool(v, true);
            if (waited >= args[2])
                return script_return_bool(v, false);
            if (int r = flash_cancel_point(v, c); r < 0)
                return r;
            program_sleep(c.job, 1);
        }
    });
}

template <side_index S>
int identify_flash_id(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        flash_memory& m = memory_of(c, S);
        flash_config_send(c, m);
        m.ops->read(c.job.handle, &null_progress, m.command_0000, 2, m.id_before);
        m.ops->flash_id(c.job.handle, m.id);
        m.id_read = true;
        return 0;
    });
}

template <side_index S>
int identify_id_record(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        int32_t args[4];
        if (int r = script_args_int(v, 4, args); r < 0)
            return r;
        for (int32_t b : args)
            if (int r = script_check_range(v, "data", b, byte_values); r < 0)
                return r;
        flash_memory& m = memory_of(c, S);
        m.id_before[0] = static_cast<uint8_t>(args[0]);
        m.id_before[1] = static_cast<uint8_t>(args[1]);
        m.id[0] = static_cast<uint8_t>(args[2]);
        m.id[1] = static_cast<uint8_t>(args[3]);
        m.id_read = true;
        return 0;
    });
}

}  // namespace

const script_native_entry flash_bus_checking_natives[] = {
    {"cpu_device", native_cpu_device},
    {"ppu_device", native_ppu_device},
    {"cpu_read_byte", check_read_byte<cpu_side>},
    {"ppu_read_byte", check_read_byte<ppu_side>},
    {"cpu_cycles", check_cycles<cpu_side>},
    {"ppu_cycles", check_cycles<ppu_side>},
    {"cpu_unlock_cycles", any_unlock_cycles<cpu_side>},
    {"ppu_unlock_cycles", any_unlock_cycles<ppu_side>},
    {"cpu_wait_byte", check_wait_byte<cpu_side>},
    {"ppu_wait_byte", check_wait_byte<ppu_side>},
    {"cpu_flash_id", skip_id},
    {"ppu_flash_id", skip_id},
    {"cpu_id_record", skip_id_record},
    {"ppu_id_record", skip_id_record},
    {nullptr, nullptr},
};

const script_native_entry flash_bus_writing_natives[] = {
    {"cpu_device", native_cpu_device},
    {"ppu_device", native_ppu_device},
    {"cpu_read_byte", write_read_byte<cpu_side>},
    {"ppu_read_byte", write_read_byte<ppu_side>},
    {"cpu_cycles", write_cycles<cpu_side>},
    {"ppu_cycles", write_cycles<ppu_side>},
    {"cpu_unlock_cycles", any_unlock_cycles<cpu_side>},
    {"ppu_unlock_cycles", any_unlock_cycles<ppu_side>},
    {"cpu_wait_byte", write_wait_byte<cpu_side>},
    {"ppu_wait_byte", write_wait_byte<ppu_side>},
    {"cpu_flash_id", skip_id},
    {"ppu_flash_id", skip_id},
    {"cpu_id_record", skip_id_record},
    {"ppu_id_record", skip_id_record},
    {nullptr, nullptr},
};

const script_native_entry flash_bus_identify_natives[] = {
    {"cpu_device", native_cpu_device},
    {"ppu_device", native_ppu_device},
    {"cpu_read_byte", write_read_byte<cpu_side>},
    {"ppu_read_byte", write_read_byte<ppu_side>},
    {"cpu_cycles", write_cycles<cpu_side>},
    {"ppu_cycles", write_cycles<ppu_side>},
    {"cpu_unlock_cycles", any_unlock_cycles<cpu_side>},
    {"ppu_unlock_cycles", any_unlock_cycles<ppu_side>},
    {"cpu_wait_byte", check_wait_byte<cpu_side>},
    {"ppu_wait_byte", check_wait_byte<ppu_side>},
    {"cpu_flash_id", identify_flash_id<cpu_side>},
    {"ppu_flash_id", identify_flash_id<ppu_side>},
    {"cpu_id_record", identify_id_record<cpu_side>},
    {"ppu_id_record", identify_id_record<ppu_side>},
    {nullptr, nullptr},
};
