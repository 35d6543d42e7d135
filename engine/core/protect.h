// protect(): the one place where the engine's internal errors are caught
// and turned into a status.
#pragma once

#include <exception>
#include <new>

#include "engine/core/vm.h"

namespace engine::core {

// Cuts the frame, trap and upvalue state of v back to a boundary.
void unwind_to(vm* v, size_t frames, size_t traps, size_t top);

// trap_floor: the traps below it belong outside the protected call (by
// default all the open ones; a resumed thread owns all of its traps).
template <typename F>
status protect(vm* v, bool report, F&& body, size_t trap_floor = static_cast<size_t>(-1))
{
    size_t frames = v->frames.size();
    size_t traps = v->traps.size();
    size_t top = static_cast<size_t>(v->top - v->stack);
    int native_depth = v->g->native_depth;
    int nesting = v->nesting;
    if (v->boundaries.empty()) v->uncatchable = false; // a new run from the host
    size_t floor = trap_floor < traps ? trap_floor : traps;
    v->boundaries.push_back({static_cast<uint32_t>(floor), static_cast<uint32_t>(frames), report});
    status st = status::ok;
    try {
        body();
    } catch (const script_error& e) {
        st = e.st;
        if (st == status::memory) {
            v->error = value::make_obj(v->g->str_nomem);
            v->has_error = true;
        }
    } catch (const std::bad_alloc&) {
        st = status::memory;
        v->error = value::make_obj(v->g->str_nomem);
        v->has_error = true;
    } catch (const std::exception&) {
        // a C++ failure inside a native: an error, never an exception past the API
        st = status::runtime;
        v->error = value::make_obj(v->g->str_internal);
        v->has_error = true;
    }
    v->boundaries.pop_back();
    if (st != status::ok) {
        v->g->native_depth = native_depth;
        v->nesting = nesting;
        unwind_to(v, frames, traps, top);
        v->error_status = st;
    }
    return st;
}

} // namespace engine::core
