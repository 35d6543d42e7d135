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

bool script_top_int(engine::vm* v, int32_t* out)
{
    engine::integer n = 0;
    if (engine::top(v) < 1 || !engine::get_integer(v, -1, &n))
        return false;
    *out = n;
    return true;
}

bool script_top_string(engine::vm* v, std::string* out)
{
    const char* s = nullptr;
    int length = 0;
    if (engine::top(v) < 1 || !engine::get_string(v, -1, &s, &length))
        return false;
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
    if (engine::state(thread) != engine::vm_state::suspended)
        return false;
    return engine::wakeup(thread, false, false, true) == engine::status::ok;
}

int script_suspend(engine::vm* v)
{
    return engine::suspend(v, false);
}
