// Script threads: each is a VM of its own with its own stacks, sharing the
// heap. Starting or waking one runs its frames in a protected call; a native
// it calls can suspend it, which leaves its frames in place for the next
// wakeup.

#include "engine/core/vm.h"

namespace engine::core {
namespace {

status thread_error(vm* t, const char* msg)
{
    t->error = value::make_obj(str_new(t, msg));
    t->has_error = true;
    t->error_thrown = false;
    t->error_status = status::runtime;
    return status::runtime;
}

// After the thread's main function returned or failed: ready to be called again.
void reset_thread(vm* t)
{
    unwind_to(t, 0, 0, 0);
    t->stack[0] = t->thread_fn;
    t->top = t->stack + 1;
    t->state = vm_state::idle;
}

status finish(vm* t, status st, value* result)
{
    if (st != status::ok) {
        value err = t->error;
        reset_thread(t);
        t->error = err;
        *result = value();
        return st;
    }
    if (t->state == vm_state::suspended) {
        *result = t->suspend_result;
        t->suspend_result = value();
        return st;
    }
    *result = t->stack[0];
    reset_thread(t);
    return st;
}

} // namespace

status thread_start(vm* t, int argc, bool report, value* result)
{
    if (t->state != vm_state::idle) {
        return thread_error(t, t->state == vm_state::running ? "cannot call a running thread"
                                                             : "cannot call a suspended thread");
    }
    value* fn = t->top - argc - 1;
    if (fn < t->stack) {
        return thread_error(t, "wrong number of parameters");
    }
    *fn = t->thread_fn;
    t->uncatchable = false;
    t->state = vm_state::running;
    status st = protect(t, report, [&] {
        size_t fn_index = static_cast<size_t>(fn - t->stack);
        call_kind k = precall(t, fn, argc, frame_boundary);
        if (k == call_kind::frame) execute(t, t->frames.size() - 1);
        if (k == call_kind::suspended) t->state = vm_state::suspended;
        if (t->state != vm_state::suspended) {
            t->stack[0] = t->stack[fn_index];
            t->state = vm_state::idle;
        }
    });
    return finish(t, st, result);
}

status thread_resume(vm* t, const value& sent, bool report, value* result, bool throw_it)
{
    if (t->state != vm_state::suspended) {
        return thread_error(t, t->state == vm_state::idle ? "cannot wakeup a idle thread"
                                                          : "cannot wakeup a running thread");
    }
    stack_check(t, 2);
    *t->top++ = sent;
    t->uncatchable = false;
    t->state = vm_state::running;
    status st = protect(
        t, report,
        [&] {
            if (throw_it) {
                try {
                    raise(t, sent);
                } catch (const script_error&) {
                    if (!catch_error(t, 0)) throw;
                }
            }
            execute(t, 0);
            if (t->state != vm_state::suspended) t->state = vm_state::idle;
        },
        0);
    return finish(t, st, result);
}

} // namespace engine::core
