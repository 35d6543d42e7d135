#include "engine/lib/libsupport.h"

#include <cmath>

namespace engine::stdlib {

integer opt_integer(vm* v, int index, integer fallback)
{
    integer n = fallback;
    if (index <= top(v) && !is_null(v, index)) get_number(v, index, &n);
    return n;
}

bool opt_bool(vm* v, int index, bool fallback)
{
    if (index > top(v) || is_null(v, index)) return fallback;
    return truth(v, index);
}

std::string opt_string(vm* v, int index, const char* fallback)
{
    const char* s = nullptr;
    int length = 0;
    if (index <= top(v) && get_string(v, index, &s, &length)) return std::string(s, length);
    return fallback;
}

integer real_to_integer(double f)
{
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return static_cast<integer>(f);
}

int raise_last_error(vm* v)
{
    push_last_error(v);
    return raise_value(v);
}

status register_globals(vm* v, const native_entry* entries)
{
    push_root(v);
    status s = register_natives(v, top(v), entries);
    pop(v, 1);
    return s;
}

status set_global(vm* v, const char* name)
{
    int value = top(v);
    push_root(v);
    push_string(v, name);
    push(v, value);
    status s = new_slot(v, value + 1);
    set_top(v, value - 1);
    return s;
}

bool registry_lookup(vm* v, const char* key)
{
    int base = top(v);
    push_registry(v);
    push_string(v, key);
    if (raw_get(v, base + 1) == status::ok && top(v) == base + 2) {
        remove(v, base + 1);
        return true;
    }
    set_top(v, base);
    reset_error(v);
    return false;
}

status registry_store(vm* v, const char* key)
{
    int value = top(v);
    push_registry(v);
    push_string(v, key);
    push(v, value);
    status s = new_slot(v, value + 1);
    set_top(v, value);
    return s;
}

status make_class(vm* v, bool has_base, const native_entry* methods, const void* tag)
{
    status s = new_class(v, has_base);
    if (s != status::ok) return s;
    int cls = top(v);
    if ((s = register_natives(v, cls, methods)) != status::ok) return s;
    return set_type_tag(v, cls, tag);
}

bool has_tag(vm* v, int index, const void* tag)
{
    void* p = nullptr;
    return get_instance_pointer(v, index, &p, tag);
}

bool replace_instance_pointer(vm* v, int index, void* p, release_fn release, const void* tag)
{
    void* old = nullptr;
    if (!get_instance_pointer(v, index, &old, tag)) return false;
    if (set_instance_pointer(v, index, p, release) != status::ok) return false;
    if (old != nullptr && old != p) release(old, 0);
    return true;
}

status set_field(vm* v, const char* key, integer value)
{
    int table = top(v);
    push_string(v, key);
    push_integer(v, value);
    return new_slot(v, table);
}

} // namespace engine::stdlib
