#include "latch_write.h"

#include <cstdint>

#include "job_pass.h"

namespace {

// Bytes read per request while searching: most values are found within the
// first few bytes, and a short request keeps the search cheap.
constexpr int32_t search_block = 64;

constexpr value_range latch_start = {0x8000, 0xFFFF};
constexpr int32_t latch_end_maximum = 0x10000;
constexpr value_range latch_value = {0x00, 0xFF};

// start, end and value from the stack, checked; a raised error otherwise.
int latch_args(engine::vm* v, int32_t* start, int32_t* end, int32_t* value)
{
    int32_t args[3];
    if (int r = script_args_int(v, 3, args); r < 0) return r;
    if (int r = script_check_range(v, "start", args[0], latch_start); r < 0) return r;
    if (int r = script_check_range(v, "end", args[1], {args[0] + 1, latch_end_maximum}); r < 0) return r;
    if (int r = script_check_range(v, "value", args[2], latch_value); r < 0) return r;
    *start = args[0];
    *end = args[1];
    *value = args[2];
    return 0;
}

} // namespace

int check_cpu_latch_write(engine::vm* v)
{
    return script_guarded_with<job_context>(v, [&](job_context&) {
        int32_t start = 0, end = 0, value = 0;
        return latch_args(v, &start, &end, &value);
    });
}

int native_cpu_latch_write(engine::vm* v)
{
    return script_guarded_with<job_context>(v, [&](job_context& c) {
        int32_t start = 0, end = 0, value = 0;
        if (int r = latch_args(v, &start, &end, &value); r < 0) return r;
        dump_config& job = c.job;
        const reader_memory_ops* bus = job.cpu.ops;
        uint8_t block[search_block];
        for (int32_t at = start; at < end; at += search_block) {
            int32_t n = end - at < search_block ? end - at : search_block;
            bus->read(job.handle, &null_progress, at, n, block);
            for (int32_t i = 0; i < n; ++i) {
                if ((block[i] & value) != value) continue;
                uint8_t byte = static_cast<uint8_t>(value);
                bus->write(job.handle, at + i, 1, &byte);
                return 0;
            }
        }
        job_print(job,
                  "bus conflict: no byte in $%04X-$%04X holds every bit of latch value 0x%02x, so the board "
                  "cannot be switched safely\n",
                  static_cast<unsigned>(start), static_cast<unsigned>(end - 1), static_cast<unsigned>(value));
        return script_raise(v, "script logical error");
    });
}
