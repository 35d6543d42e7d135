// Helpers for the natives written inside the core (base library and
// default methods): direct access to the native's frame, results, and the
// one failure path, which leaves the native out of the call stack.
#pragma once

#include "engine/core/vm.h"

namespace engine::core {

// args(v)[0] is `this`, the arguments follow. Re-read after anything that
// may grow the stack (calls, pushes).
inline value* args(vm* v)
{
    return v->stack + v->frames.back().base;
}
inline int nargs(vm* v)
{
    return static_cast<int>(v->top - args(v));
}
inline value arg(vm* v, int i)
{
    return i < nargs(v) ? args(v)[i] : value();
}

inline int ret(vm* v, const value& x)
{
    value copy = x;
    stack_check(v, 1);
    *v->top++ = copy;
    return 1;
}
inline int ret_obj(vm* v, gc_object* o)
{
    return ret(v, value::make_obj(o));
}

// Raises from a native: the native's own frame is dropped first.
[[noreturn]] void native_fail(vm* v, const char* fmt, ...);

// Creates natives as slots of a table (or members of a class).
void add_natives(vm* v, table_obj* t, const native_entry* entries);

} // namespace engine::core
