// Calls and errors: setting up frames for every callable kind, checking
// arguments, raising errors (and deciding at the raise whether the error
// handler reports them), unwinding to a protected boundary.

#include <cstdarg>
#include <cstdio>

#include "engine/core/vm.h"

namespace engine::core {
namespace {

// Will a trap above the innermost protected boundary catch an error now?
bool will_be_caught(vm* v)
{
    if (v->uncatchable) return false;
    size_t base = v->boundaries.empty() ? 0 : v->boundaries.back().traps;
    return v->traps.size() > base;
}

void maybe_report(vm* v)
{
    if (v->boundaries.empty() || !v->boundaries.back().report) return;
    if (will_be_caught(v)) return;
    report_error(v);
}

uint32_t type_bit(vt t)
{
    return 1u << static_cast<int>(t);
}

std::string mask_text(uint32_t mask)
{
    std::string s;
    for (int t = 0; t <= static_cast<int>(vt::weakref); t++) {
        if ((mask & (1u << t)) == 0) continue;
        if (!s.empty()) s += '|';
        s += type_name(static_cast<vt>(t));
    }
    return s;
}

// Runs a native in a frame of its own. Returns its result code.
int call_native(vm* v, value* fn, int argc)
{
    native_obj* n = fn->n;
    if ((n->count > 0 && argc != n->count) || (n->count < 0 && argc < -n->count))
        raise_msg(v, "wrong number of parameters");
    for (uint32_t i = 0; i < n->nmask && i < static_cast<uint32_t>(argc); i++) {
        vt t = fn[1 + i].type;
        if (n->masks[i] != 0 && (n->masks[i] & type_bit(t)) == 0)
            raise_msg(v, "parameter %u has an invalid type '%s' ; expected: '%s'", i, type_name(t),
                      mask_text(n->masks[i]).c_str());
    }
    shared_state* g = v->g;
    if (g->native_depth >= native_depth_limit || v->frames.size() >= static_cast<size_t>(g->call_depth_limit))
        raise_msg(v, "stack overflow");
    size_t fn_index = static_cast<size_t>(fn - v->stack);
    if (!n->env.is_null()) fn[1] = n->env;
    stack_check(v, n->nfree + 24);
    for (uint32_t i = 0; i < n->nfree; i++) *v->top++ = n->free[i];
    v->frames.push_back({nullptr, n, nullptr, static_cast<uint32_t>(fn_index + 1), 0, nullptr});
    struct depth_guard {
        shared_state* g;
        ~depth_guard() { g->native_depth--; }
    } guard{g};
    g->native_depth++;
    int r = n->fn(v);
    v->frames.pop_back();
    fn = v->stack + fn_index;
    if (r == native_error) {
        v->top = fn + 1;
        *fn = value();
        raise(v, v->error, v->error_status == status::memory ? status::memory : status::runtime);
    }
    if (r == native_suspend) {
        v->top = fn;
        return r;
    }
    *fn = r > 0 && v->top > fn + 1 ? v->top[-1] : value();
    v->top = fn + 1;
    return 0;
}

} // namespace

void raise(vm* v, const value& err, status st, bool thrown)
{
    v->error = err;
    v->has_error = true;
    v->error_status = st;
    v->error_thrown = thrown;
    if (st == status::runtime) maybe_report(v);
    throw script_error{st};
}

void raise_msg(vm* v, const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    raise(v, value::make_obj(str_new(v, buf)));
}

void raise_uncatchable(vm* v, const value& err)
{
    v->uncatchable = true;
    raise(v, err);
}

void check_interrupt(vm* v)
{
    const std::atomic<bool>* flag = v->g->interrupt;
    if (flag != nullptr && flag->load(std::memory_order_relaxed))
        raise_uncatchable(v, value::make_obj(v->g->str_interrupted));
}

void report_error(vm* v)
{
    shared_state* g = v->g;
    if (g->error_handler.is_null() || g->in_handler) return;
    g->in_handler = true;
    value err = v->error;
    status st = v->error_status;
    bool unc = v->uncatchable;
    bool thrown = v->error_thrown;
    value handler = g->error_handler;
    stack_check(v, 4);
    *v->top++ = err; // keep it alive while the handler runs
    protect(v, false, [&] { call_function(v, handler, value::make_obj(g->root), &err, 1); });
    v->top--;
    v->error = err;
    v->error_status = st;
    v->uncatchable = unc;
    v->error_thrown = thrown;
    g->in_handler = false;
}

void call_debug_hook(vm* v, int event, const proto_obj* p, int line)
{
    shared_state* g = v->g;
    if (g->debug_hook.is_null() || g->in_hook) return;
    g->in_hook = true;
    value a[4] = {value::make_int(event), p->source != nullptr ? value::make_obj(p->source) : value(),
                  value::make_int(line), p->name != nullptr ? value::make_obj(p->name) : value()};
    status st = protect(v, false, [&] { call_function(v, g->debug_hook, value::make_obj(g->root), a, 4); });
    g->in_hook = false;
    if (st != status::ok) raise(v, v->error, st, v->error_thrown);
}

void unwind_to(vm* v, size_t frames, size_t traps, size_t top)
{
    while (v->frames.size() > frames) {
        frame& f = v->frames.back();
        if ((f.flags & frame_generator) && f.gen != nullptr) {
            f.gen->state = gen_state::dead;
            f.gen->stack.clear();
        }
        v->frames.pop_back();
    }
    if (v->traps.size() > traps) v->traps.resize(traps);
    close_upvals(v, v->stack + top);
    v->top = v->stack + top;
}

call_kind precall(vm* v, value* fn, int argc, uint32_t flags)
{
    switch (fn->type) {
    case vt::closure: {
        closure_obj* c = fn->c;
        proto_obj* p = c->proto;
        int params = p->params;
        size_t fn_index = static_cast<size_t>(fn - v->stack);
        stack_check(v, static_cast<size_t>(p->max_stack) + 2);
        fn = v->stack + fn_index;
        if (argc != params) {
            if (argc < params && params - argc <= p->defaults) {
                for (int i = argc; i < params; i++) fn[1 + i] = c->defaults[i - (params - p->defaults)];
                v->top = fn + 1 + params;
                argc = params;
            } else if (argc > params && p->varargs) {
                // extras go to vargv below
            } else if (p->varargs) {
                raise_msg(v, "wrong number of parameters (%d passed, at least %d required)", argc,
                          params - p->defaults);
            } else {
                raise_msg(v, "wrong number of parameters (%d passed, %d required)", argc,
                          params - p->defaults);
            }
        }
        if (p->varargs) {
            int extra = argc - params;
            array_obj* a = array_new(v, 0);
            fn = v->stack + fn_index;
            if (extra > 0) {
                array_reserve(v, a, static_cast<uint32_t>(extra));
                for (int i = 0; i < extra; i++) a->data[i] = fn[1 + params + i];
                a->size = static_cast<uint32_t>(extra);
            }
            fn[1 + params] = value::make_obj(a);
            v->top = fn + 2 + params;
        } else {
            v->top = fn + 1 + params;
        }
        if (!c->env.is_null()) fn[1] = c->env;
        if (v->frames.size() >= static_cast<size_t>(v->g->call_depth_limit)) raise_msg(v, "stack overflow");
        if (p->generator) {
            generator_obj* gen = generator_new(v, c);
            fn = v->stack + fn_index;
            gen->stack.assign(fn + 1, v->top);
            *fn = value::make_obj(gen);
            v->top = fn + 1;
            return call_kind::done;
        }
        stack_check(v, p->max_stack);
        v->frames.push_back(
            {c, nullptr, p->code.data(), static_cast<uint32_t>(fn_index + 1), flags, nullptr});
        return call_kind::frame;
    }
    case vt::native:
        return call_native(v, fn, argc) == native_suspend ? call_kind::suspended : call_kind::done;
    case vt::klass: {
        class_obj* k = fn->k;
        size_t fn_index = static_cast<size_t>(fn - v->stack);
        instance_obj* in = instance_new(v, k);
        fn = v->stack + fn_index;
        fn[1] = value::make_obj(in);
        value ctor = k->constructor;
        if (ctor.is_null()) {
            *fn = fn[1];
            v->top = fn + 1;
            return call_kind::done;
        }
        *fn = ctor;
        if (ctor.type == vt::closure) {
            call_kind r = precall(v, fn, argc, flags | frame_ctor);
            if (r == call_kind::done) { // a generator constructor: nonsense, but defined
                *fn = value::make_obj(in);
            }
            return r;
        }
        value self = fn[1];
        precall(v, fn, argc, flags);
        v->stack[fn_index] = self;
        return call_kind::done;
    }
    case vt::instance:
    case vt::table: {
        // _call(original this, args...) with the object as `this`
        value mm = get_meta(v, *fn, mm_call);
        if (mm.is_null()) break;
        size_t fn_index = static_cast<size_t>(fn - v->stack);
        stack_check(v, 1);
        fn = v->stack + fn_index;
        for (value* p = v->top; p > fn + 1; p--) *p = p[-1];
        v->top++;
        fn[1] = *fn;
        *fn = mm;
        return precall(v, fn, argc + 1, flags);
    }
    default:
        break;
    }
    raise_msg(v, "attempt to call '%s'", type_name(fn->type));
}

void call_value(vm* v, int argc)
{
    // script called back from C++ (metamethods, natives) nests on the C++
    // stack: that depth is limited as well
    shared_state* g = v->g;
    if (g->native_depth >= native_depth_limit) raise_msg(v, "stack overflow");
    struct depth_guard {
        shared_state* g;
        ~depth_guard() { g->native_depth--; }
    } guard{g};
    g->native_depth++;
    value* fn = v->top - argc - 1;
    size_t fn_index = static_cast<size_t>(fn - v->stack);
    switch (precall(v, fn, argc, frame_boundary)) {
    case call_kind::frame:
        execute(v, v->frames.size() - 1);
        if (v->state == vm_state::suspended && v->nesting > 0)
            raise_msg(v, "cannot suspend through native calls");
        break;
    case call_kind::suspended:
        raise_msg(v, "cannot suspend through native calls");
    case call_kind::done:
        break;
    }
    v->top = v->stack + fn_index + 1;
}

value call_function(vm* v, const value& f, const value& self, const value* args, int nargs)
{
    stack_check(v, static_cast<size_t>(nargs) + 2);
    value* fn = v->top;
    fn[0] = f;
    fn[1] = self;
    for (int i = 0; i < nargs; i++) fn[2 + i] = args[i];
    v->top = fn + 2 + nargs;
    size_t fn_index = static_cast<size_t>(fn - v->stack);
    call_value(v, nargs + 1);
    value r = v->stack[fn_index];
    v->top = v->stack + fn_index;
    return r;
}

status protected_call(vm* v, int argc, bool report)
{
    return protect(v, report, [&] { call_value(v, argc); });
}

} // namespace engine::core
