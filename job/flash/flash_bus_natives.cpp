#include "flash_bus_natives.h"

#include <utility>
#include <vector>

#include "job/script_threads.h"
#include "program_natives.h"

namespace {

enum side_index { cpu_side = 0, ppu_side = 1 };

constexpr value_range cpu_bus = {0x4000, 0xFFFF};
constexpr value_range ppu_bus = {0x0000, 0x3FFF};
constexpr value_range byte_values = {0x00, 0xFF};
// The longest a script may wait for one byte: a chip erase of the slowest
// chips of the table (AT49F040: 10 s typical) with room to spare.
constexpr value_range wait_ms = {1, 120000};
// The longest a chip may stay busy from before (a chip erase of the
// slowest chips of the table, with room to spare).
constexpr int32_t ready_wait_ms = 60000;
// What cpu_sector_state answers.
constexpr int32_t sector_same = 0;
constexpr int32_t sector_programmable = 1;
constexpr int32_t sector_must_erase = 2;

flash_memory& memory_of(program_context& c, side_index s)
{
    return s == cpu_side ? c.job.cpu : c.job.ppu;
}

const value_range& bus_of(side_index s)
{
    return s == cpu_side ? cpu_bus : ppu_bus;
}

int device_info(engine::vm* v, side_index s)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        const flash_memory& m = memory_of(c, s);
        const flash_device& d = m.device;
        script_push_table(v);
        script_table_string(v, "name", d.name.c_str());
        script_table_int(v, "capacity", d.capacity);
        script_table_int(v, "pagesize", d.pagesize);
        script_table_int(v, "erase_wait", d.erase_wait);
        script_table_bool(v, "erase_require", d.erase_require);
        script_table_int(v, "command_mask", d.command_mask);
        script_table_int(v, "sector_size", d.sector_size);
        script_table_int(v, "sector_erase", d.sector_erase);
        script_table_int(v, "id_manufacurer", d.id_manufacurer);
        script_table_int(v, "id_device", d.id_device);
        script_table_bool(v, "auto", m.device_auto);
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
    if (script_stack_top(v) != 3) return script_raise(v, "argument number error");
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (!script_arg_pairs(v, 3, &pairs)) return script_raise(v, "script type error");
    out->clear();
    for (const auto& [address, value] : pairs) {
        if (int r = script_check_range(v, "address", address, bus_of(s)); r < 0) return r;
        if (int r = script_check_range(v, "data", value, byte_values); r < 0) return r;
        out->emplace_back(address, static_cast<uint8_t>(value));
    }
    return 0;
}

int address_arg(engine::vm* v, side_index s, int count, int32_t* args)
{
    if (int r = script_args_int(v, count, args); r < 0) return r;
    return script_check_range(v, "address", args[0], bus_of(s));
}

// ---------------------------------------------------------------------------
// Checking pass

template <side_index S> int check_read_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        int32_t address = 0;
        if (int r = address_arg(v, S, 1, &address); r < 0) return r;
        return script_return_int(v, 0xFF);
    });
}

template <side_index S> int check_cycles(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        std::vector<std::pair<int32_t, uint8_t>> pairs;
        return pairs_read(v, S, &pairs);
    });
}

template <side_index S> int any_unlock_cycles(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        std::vector<std::pair<int32_t, uint8_t>> pairs;
        if (int r = pairs_read(v, S, &pairs); r < 0) return r;
        memory_of(c, S).unlock = std::move(pairs);
        return 0;
    });
}

template <side_index S> int check_wait_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        int32_t args[3];
        if (int r = address_arg(v, S, 3, args); r < 0) return r;
        if (int r = script_check_range(v, "data", args[1], byte_values); r < 0) return r;
        if (int r = script_check_range(v, "wait", args[2], wait_ms); r < 0) return r;
        return script_return_bool(v, true);
    });
}

// The checking pass cannot read the chip: every sector counts as one to
// erase, so the pass takes the road with the most requests.
template <side_index S> int check_sector_state(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context&) -> int {
        int32_t args[3];
        if (int r = address_arg(v, S, 3, args); r < 0) return r;
        if (int r = script_check_range(v, "length", args[1], {1, 0x10000}); r < 0) return r;
        return script_return_int(v, sector_must_erase);
    });
}

int any_resume(engine::vm* v)
{
    return script_guarded_with<program_context>(
        v, [&](program_context& c) -> int { return script_return_bool(v, c.job.resume); });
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

template <side_index S> int write_read_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        int32_t address = 0;
        if (int r = address_arg(v, S, 1, &address); r < 0) return r;
        flash_memory& m = memory_of(c, S);
        if (int r = flash_bus_idle_wait(v, c, S == cpu_side, S == ppu_side); r < 0) return r;
        uint8_t byte = 0xFF;
        m.ops->read(c.job.handle, &null_progress, address, 1, &byte);
        return script_return_int(v, byte);
    });
}

template <side_index S> int write_cycles(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        std::vector<std::pair<int32_t, uint8_t>> pairs;
        if (int r = pairs_read(v, S, &pairs); r < 0) return r;
        // A CPU write may switch the banks either side's reader request uses.
        if (int r = flash_bus_idle_wait(v, c, true, true); r < 0) return r;
        flash_memory& m = memory_of(c, S);
        // A chip still erasing (a job stopped in the middle of its erase)
        // ignores commands: wait until two reads agree (DQ6 stops toggling).
        if (!pairs.empty()) {
            uint8_t a = 0, b = 1;
            for (int32_t waited = 0; waited <= ready_wait_ms; ++waited) {
                m.ops->read(c.job.handle, &null_progress, pairs.front().first, 1, &a);
                m.ops->read(c.job.handle, &null_progress, pairs.front().first, 1, &b);
                if (a == b) break;
                if (int r = flash_cancel_point(v, c); r < 0) return r;
                program_sleep(c.job, 1);
            }
        }
        flash_cycles_write(c, m, pairs);
        return 0;
    });
}

template <side_index S> int write_wait_byte(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        int32_t args[3];
        if (int r = address_arg(v, S, 3, args); r < 0) return r;
        if (int r = script_check_range(v, "data", args[1], byte_values); r < 0) return r;
        if (int r = script_check_range(v, "wait", args[2], wait_ms); r < 0) return r;
        flash_memory& m = memory_of(c, S);
        uint8_t byte = 0;
        for (int32_t waited = 0;; ++waited) {
            m.ops->read(c.job.handle, &null_progress, args[0], 1, &byte);
            if (byte == args[1]) return script_return_bool(v, true);
            if (waited >= args[2]) return script_return_bool(v, false);
            if (int r = flash_cancel_point(v, c); r < 0) return r;
            program_sleep(c.job, 1);
        }
    });
}

// What the chip holds at `address` against the image bytes from
// `image_offset` on: sector_same, sector_programmable (every byte that
// differs is still erased) or sector_must_erase.
template <side_index S> int write_sector_state(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        int32_t args[3];
        if (int r = address_arg(v, S, 3, args); r < 0) return r;
        if (int r = script_check_range(v, "length", args[1], {1, 0x10000}); r < 0) return r;
        flash_memory& m = memory_of(c, S);
        if (int r = flash_bus_idle_wait(v, c, true, true); r < 0) return r;
        std::vector<uint8_t> got(static_cast<size_t>(args[1]));
        m.ops->read(c.job.handle, &null_progress, args[0], args[1], got.data());
        int state = sector_same;
        for (size_t i = 0; i < got.size() && state != sector_must_erase; ++i) {
            const uint8_t want = m.image_size > 0 && m.image_data
                                     ? m.image_data[(int64_t(args[2]) + int64_t(i)) % m.image_size]
                                     : 0xFF;
            if (got[i] != want) state = got[i] == 0xFF ? sector_programmable : sector_must_erase;
        }
        return script_return_int(v, state);
    });
}

template <side_index S> int identify_flash_id(engine::vm* v)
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

template <side_index S> int identify_id_record(engine::vm* v)
{
    return script_guarded_with<program_context>(v, [&](program_context& c) -> int {
        int32_t args[4];
        if (int r = script_args_int(v, 4, args); r < 0) return r;
        for (int32_t b : args)
            if (int r = script_check_range(v, "data", b, byte_values); r < 0) return r;
        flash_memory& m = memory_of(c, S);
        m.id_before[0] = static_cast<uint8_t>(args[0]);
        m.id_before[1] = static_cast<uint8_t>(args[1]);
        m.id[0] = static_cast<uint8_t>(args[2]);
        m.id[1] = static_cast<uint8_t>(args[3]);
        m.id_read = true;
        return 0;
    });
}

} // namespace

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
    {"cpu_sector_state", check_sector_state<cpu_side>},
    {"ppu_sector_state", check_sector_state<ppu_side>},
    {"flash_resume", any_resume},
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
    {"cpu_sector_state", write_sector_state<cpu_side>},
    {"ppu_sector_state", write_sector_state<ppu_side>},
    {"flash_resume", any_resume},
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
    {"cpu_sector_state", check_sector_state<cpu_side>},
    {"ppu_sector_state", check_sector_state<ppu_side>},
    {"flash_resume", any_resume},
    {nullptr, nullptr},
};
