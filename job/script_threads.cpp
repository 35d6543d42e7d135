#include "script_threads.h"

#include "engine/api.h"

int script_stack_top(engine::vm* v)
{
    return engine::top(v);
}

void script_stack_restore(engine::vm* v, int top)
{
    engine::set_top(v, top);
}

bool script_call_result(engine::vm* v, const char* name, const int32_t* number, const char* text)
{
    engine::push_root(v);
    engine::push_string(v, name);
    if (engine::get(v, -2) != engine::status::ok) {
        engine::reset_error(v);
        return false;
    }
    engine::push_root(v);
    int params = 1;
    if (number) {
        engine::push_integer(v, *number);
        ++params;
    } else if (text) {
        engine::push_string(v, text);
        ++params;
    }
    return engine::call(v, params, true, true) == engine::status::ok;
}

bool script_global_defined(engine::vm* v, const char* name)
{
    const int top = engine::top(v);
    engine::push_root(v);
    engine::push_string(v, name);
    bool found = engine::raw_get(v, -2) == engine::status::ok;
    if (!found) engine::reset_error(v);
    engine::set_top(v, top);
    return found;
}

bool script_slot_int_optional(engine::vm* v, const char* key, int32_t* out)
{
    engine::push_string(v, key);
    if (engine::raw_get(v, -2) != engine::status::ok) {
        engine::reset_error(v);
        return true;
    }
    engine::integer n = 0;
    bool is_int = engine::get_integer(v, -1, &n);
    engine::pop(v, 1);
    if (is_int) *out = static_cast<int32_t>(n);
    return is_int;
}

int script_return_int(engine::vm* v, int32_t value)
{
    engine::push_integer(v, value);
    return 1;
}

void script_push_table(engine::vm* v)
{
    engine::new_table(v);
}

void script_table_int(engine::vm* v, const char* key, int32_t value)
{
    engine::push_string(v, key);
    engine::push_integer(v, value);
    engine::new_slot(v, -3);
}

void script_table_bool(engine::vm* v, const char* key, bool value)
{
    engine::push_string(v, key);
    engine::push_bool(v, value);
    engine::new_slot(v, -3);
}

void script_table_string(engine::vm* v, const char* key, const char* value)
{
    engine::push_string(v, key);
    engine::push_string(v, value);
    engine::new_slot(v, -3);
}

bool script_arg_pairs(engine::vm* v, int index, std::vector<std::pair<int32_t, int32_t>>* out)
{
    out->clear();
    if (engine::type_of(v, index) != engine::value_type::array) return false;
    const int top = engine::top(v);
    const int n = engine::size(v, index);
    for (int i = 0; i < n; ++i) {
        engine::set_top(v, top);
        engine::push_integer(v, i);
        if (engine::get(v, index) != engine::status::ok) {
            engine::reset_error(v);
            return false;
        }
        const int pair = engine::top(v);
        if (engine::type_of(v, pair) != engine::value_type::array || engine::size(v, pair) != 2) break;
        engine::integer cell[2] = {0, 0};
        bool ok = true;
        for (int k = 0; ok && k < 2; ++k) {
            engine::push_integer(v, k);
            ok = engine::get(v, pair) == engine::status::ok && engine::get_integer(v, -1, &cell[k]);
            if (!ok) engine::reset_error(v);
            engine::set_top(v, pair);
        }
        if (!ok) break;
        out->emplace_back(static_cast<int32_t>(cell[0]), static_cast<int32_t>(cell[1]));
    }
    engine::set_top(v, top);
    return out->size() == static_cast<size_t>(n);
}

bool script_top_int(engine::vm* v, int32_t* out)
{
    engine::integer n = 0;
    if (engine::top(v) < 1 || !engine::get_integer(v, -1, &n)) return false;
    *out = n;
    return true;
}

bool script_top_string(engine::vm* v, std::string* out)
{
    const char* s = nullptr;
    int length = 0;
    if (engine::top(v) < 1 || !engine::get_string(v, -1, &s, &length)) return false;
    out->assign(s, static_cast<size_t>(length));
    return true;
}

bool script_top_is_table(engine::vm* v)
{
    return engine::top(v) >= 1 && engine::type_of(v, -1) == engine::value_type::table;
}

bool script_arg_thread(engine::vm* v, int index, engine::vm** thread)
{
    return index <= engine::top(v) && engine::get_thread(v, index, thread);
}

script_thread_state script_thread_state_of(engine::vm* thread)
{
    switch (engine::state(thread)) {
    case engine::vm_state::running:
        return script_thread_state::running;
    case engine::vm_state::suspended:
        return script_thread_state::suspended;
    default:
        return script_thread_state::finished;
    }
}

bool script_thread_resume(engine::vm* thread)
{
    if (engine::state(thread) != engine::vm_state::suspended) return false;
    return engine::wakeup(thread, false, false, true) == engine::status::ok;
}

int script_suspend(engine::vm* v)
{
    return engine::suspend(v, false);
}
