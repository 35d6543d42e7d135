// The dispatch loop. Script calls push frames on the VM's frame stack and
// never recurse on the C++ stack; generators save their frame's slots when
// they yield; a thread suspends by returning from the loop with its frames
// intact. Errors are C++ exceptions caught here when a try block of this
// execute() is open, else passed on to the enclosing protected call.

#include <cmath>
#include <cstring>

#include "engine/core/opcodes.h"
#include "engine/core/vm.h"

namespace engine::core {
namespace {

upval_obj* find_upval(vm* v, value* slot)
{
    upval_obj** link = &v->open_upvals;
    while (*link != nullptr && (*link)->where > slot) link = &(*link)->next;
    if (*link != nullptr && (*link)->where == slot) return *link;
    upval_obj* u = upval_new(v, slot);
    u->next = *link;
    *link = u;
    return u;
}

// Resumes a generator whose value sits at top[-1]: its slots go above it and
// its frame is pushed.
void resume_generator(vm* v, value* top)
{
    value g = top[-1];
    if (g.type != vt::generator)
        raise_msg(v, "trying to resume a '%s',only genenerator can be resumed", type_name(g.type));
    generator_obj* gen = g.g;
    if (gen->state == gen_state::dead) raise_msg(v, "resuming dead generator");
    if (gen->state == gen_state::running) raise_msg(v, "resuming active generator");
    proto_obj* p = gen->closure->proto;
    v->top = top;
    stack_check(v, gen->stack.size() + p->max_stack);
    top = v->top;
    size_t base = static_cast<size_t>(top - v->stack);
    for (size_t i = 0; i < gen->stack.size(); i++) top[i] = gen->stack[i];
    v->top = top + gen->stack.size();
    // gen->open holds the lowest slot first: pushing each on the thread's
    // list (highest first) keeps that list in order
    while (gen->open != nullptr) {
        upval_obj* u = gen->open;
        gen->open = u->next;
        u->where = top + (u->where - gen->stack.data());
        u->next = v->open_upvals;
        v->open_upvals = u;
    }
    if (v->frames.size() >= static_cast<size_t>(v->g->call_depth_limit)) raise_msg(v, "stack overflow");
    v->frames.push_back(
        {gen->closure, nullptr, p->code.data() + gen->pc, static_cast<uint32_t>(base), frame_generator, gen});
    uint32_t fi = static_cast<uint32_t>(v->frames.size() - 1);
    for (const saved_trap& t : gen->traps) v->traps.push_back({fi, t.sp, p->code.data() + t.handler});
    gen->traps.clear();
    gen->stack.clear();
    gen->state = gen_state::running;
}

// A foreach step over anything but a generator: sets key and value slots.
// Returns false at the end.
bool foreach_step(vm* v, value* slots)
{
    value& c = slots[0];
    value& it = slots[1];
    integer i = it.type == vt::integer ? it.i : 0;
    switch (c.type) {
    case vt::array:
        if (i < 0 || static_cast<uint32_t>(i) >= c.a->size) return false;
        slots[2] = value::make_int(i);
        slots[3] = c.a->data[i];
        if (slots[3].type == vt::weakref) slots[3] = slots[3].w->target;
        it = value::make_int(i + 1);
        return true;
    case vt::table: {
        int n = table_next(c.t, i);
        if (n < 0) return false;
        slots[2] = c.t->nodes[n].key;
        slots[3] = c.t->nodes[n].val;
        if (slots[3].type == vt::weakref) slots[3] = slots[3].w->target;
        it = value::make_int(n + 1);
        return true;
    }
    case vt::string:
        if (i < 0 || static_cast<uint32_t>(i) >= c.s->len) return false;
        slots[2] = value::make_int(i);
        slots[3] = value::make_int(static_cast<signed char>(c.s->data[i])); // as s[i]
        it = value::make_int(i + 1);
        return true;
    case vt::klass:
    case vt::instance: {
        class_obj* k = c.type == vt::klass ? c.k : c.in->klass;
        if (c.type == vt::instance && !k->meta[mm_nexti].is_null()) {
            value prev = it;
            value next = call_function(v, k->meta[mm_nexti], c, &prev, 1);
            if (next.is_null()) return false;
            value val;
            get_or_raise(v, slots[0], next, &val);
            slots[1] = next;
            slots[2] = next;
            slots[3] = val;
            return true;
        }
        int n = table_next(k->members, i);
        if (n < 0) return false;
        value key = k->members->nodes[n].key;
        value val;
        get(v, c, key, &val, true);
        slots[2] = key;
        slots[3] = val;
        slots[1] = value::make_int(n + 1);
        return true;
    }
    default:
        raise_msg(v, "cannot iterate %s", type_name(c.type));
    }
}

} // namespace

// Finds the innermost trap of this execute() and resumes there.
bool catch_error(vm* v, size_t entry)
{
    if (v->uncatchable || v->traps.empty()) return false;
    size_t base = v->boundaries.empty() ? 0 : v->boundaries.back().traps;
    if (v->traps.size() <= base) return false;
    trap t = v->traps.back();
    if (t.frame < entry) return false;
    v->traps.pop_back();
    while (v->frames.size() > t.frame + 1) {
        frame& f = v->frames.back();
        if ((f.flags & frame_generator) && f.gen != nullptr) {
            f.gen->state = gen_state::dead;
            f.gen->stack.clear();
        }
        v->frames.pop_back();
    }
    frame& f = v->frames.back();
    value* sp = v->stack + f.base + t.sp;
    close_upvals(v, sp);
    value err = v->error_status == status::memory ? value::make_obj(v->g->str_nomem) : v->error;
    *sp = err;
    v->top = sp + 1;
    f.pc = t.handler;
    return true;
}

namespace {
void run(vm* v);

// The encoding of member `key` (constant ki of p) in class c, or -1: a hit
// in the function's cache costs one compare, a miss one hash lookup.
inline integer member_of(proto_obj* p, uint32_t ki, class_obj* c, string_obj* key)
{
    member_cache& mc = p->mcache[ki];
    if (mc.klass == c->id) return mc.member;
    value* m = table_find_str(c->members, key);
    if (m == nullptr) return -1;
    mc.klass = c->id;
    mc.member = m->i;
    return m->i;
}
} // namespace

void execute(vm* v, size_t entry)
{
    shared_state* g = v->g;
    struct running_guard {
        vm* v;
        explicit running_guard(vm* t) : v(t)
        {
            t->g->running.push_back(t);
            t->nesting++;
        }
        ~running_guard()
        {
            v->g->running.pop_back();
            v->nesting--;
        }
    } guard(v);
    (void)g;
    for (;;) {
        try {
            run(v);
            return;
        } catch (const script_error&) {
            if (!catch_error(v, entry)) throw;
        }
    }
}

namespace {

#define SAVE() (fr->pc = pc, v->top = sp)
#define RELOAD()                                                                                             \
    do {                                                                                                     \
        fr = &v->frames.back();                                                                              \
        cl = fr->cl;                                                                                         \
        pc = fr->pc;                                                                                         \
        base = v->stack + fr->base;                                                                          \
        sp = v->top;                                                                                         \
        k = cl->proto->constants.data();                                                                     \
    } while (0)
#define SLOW(...)                                                                                            \
    do {                                                                                                     \
        SAVE();                                                                                              \
        __VA_ARGS__;                                                                                         \
        RELOAD();                                                                                            \
    } while (0)

// Dispatch: with GCC and clang each instruction jumps straight to the next
// one's handler through a table of label addresses (VM_NEXT); elsewhere it
// is a plain switch. A handler that ends in `break` goes back through the
// switch, which is equally correct.
#if defined(__GNUC__)
#define VM_CASE(name)                                                                                        \
    case op_##name:                                                                                          \
        L_##name:
#define VM_NEXT                                                                                              \
    do {                                                                                                     \
        ins = *pc++;                                                                                         \
        goto* dispatch[op_of(ins)];                                                                          \
    } while (0)
#else
#define VM_CASE(name) case op_##name:
#define VM_NEXT break
#endif

void run(vm* v)
{
#if defined(__GNUC__)
    // every opcode below op_count has a handler; the loader refuses others
    static const void* const dispatch[256] = {
#define ACORN_OP_LABEL(name, effect) &&L_##name,
        ACORN_OPCODES(ACORN_OP_LABEL)
#undef ACORN_OP_LABEL
    };
#endif
    shared_state* g = v->g;
    frame* fr;
    closure_obj* cl;
    const uint32_t* pc;
    value* base;
    value* sp;
    const value* k;
    RELOAD();
    if (cl->proto->debug && fr->pc == cl->proto->code.data() && !g->debug_hook.is_null() && !g->in_hook &&
        (fr->flags & frame_boundary))
        SLOW(call_debug_hook(v, 'c', cl->proto, cl->proto->line));
    for (;;) {
        uint32_t ins = *pc++;
        switch (op_of(ins)) {
            VM_CASE(nop) VM_NEXT;
            VM_CASE(null)* sp++ = value();
            VM_NEXT;
            VM_CASE(true_)* sp++ = value::make_bool(true);
            VM_NEXT;
            VM_CASE(false_)* sp++ = value::make_bool(false);
            VM_NEXT;
            VM_CASE(int_)* sp++ = value::make_int(arg_sa(ins));
            VM_NEXT;
            VM_CASE(const_)* sp++ = k[arg_a(ins)];
            VM_NEXT;
            VM_CASE(pop) sp--;
            VM_NEXT;
            VM_CASE(popn) sp -= arg_a(ins);
            VM_NEXT;
            VM_CASE(dup)* sp = sp[-1];
            sp++;
            VM_NEXT;
            VM_CASE(dup2)
            sp[0] = sp[-2];
            sp[1] = sp[-1];
            sp += 2;
            VM_NEXT;
            VM_CASE(getlocal)* sp++ = base[arg_a(ins)];
            VM_NEXT;
            VM_CASE(setlocal) base[arg_a(ins)] = sp[-1];
            VM_NEXT;
            VM_CASE(storelocal) base[arg_a(ins)] = *--sp;
            VM_NEXT;
            VM_CASE(getupv)* sp++ = *cl->up[arg_a(ins)]->where;
            VM_NEXT;
            VM_CASE(setupv) * cl->up[arg_a(ins)]->where = sp[-1];
            VM_NEXT;
            VM_CASE(getglobal)
            {
                string_obj* name = k[arg_a(ins)].s;
                if (base[0].type == vt::table) {
                    if (value* s = table_find_str(base[0].t, name)) {
                        *sp++ = s->type == vt::weakref ? s->w->target : *s;
                        VM_NEXT;
                    }
                }
                if (base[0].type == vt::instance) {
                    instance_obj* self = base[0].in;
                    integer m = member_of(cl->proto, arg_a(ins), self->klass, name);
                    if (m >= 0) {
                        uint32_t index = static_cast<uint32_t>(m) >> 2;
                        *sp++ = (m & 3) == member_field ? self->fields[index] : self->klass->methods[index];
                        if (sp[-1].type == vt::weakref) sp[-1] = sp[-1].w->target;
                        VM_NEXT;
                    }
                }
                if (value* s = table_find_str(cl->root, name)) {
                    *sp++ = s->type == vt::weakref ? s->w->target : *s;
                    VM_NEXT;
                }
                value r;
                SLOW({
                    value key = k[arg_a(ins)];
                    if (!get(v, base[0], key, &r, false) &&
                        !get(v, value::make_obj(cl->root), key, &r, false))
                        raise_msg(v, "the index '%s' does not exist", name->data);
                });
                *sp++ = r;
                VM_NEXT;
            }
            VM_CASE(setglobal)
            {
                value key = k[arg_a(ins)];
                if (base[0].type == vt::table) {
                    if (value* s = table_find_str(base[0].t, key.s)) {
                        *s = sp[-1];
                        VM_NEXT;
                    }
                } else if (base[0].type == vt::instance) {
                    integer m = member_of(cl->proto, arg_a(ins), base[0].in->klass, key.s);
                    if (m >= 0 && (m & 3) == member_field) {
                        base[0].in->fields[static_cast<uint32_t>(m) >> 2] = sp[-1];
                        VM_NEXT;
                    }
                }
                SLOW({
                    value val = sp[-1];
                    value dummy;
                    if (base[0].type != vt::table && get(v, base[0], key, &dummy, true))
                        set(v, base[0], key, val, false);
                    else if (value* s = table_find_str(cl->root, key.s))
                        *s = val;
                    else
                        set(v, base[0], key, val, false);
                });
                VM_NEXT;
            }
            VM_CASE(root)* sp++ = value::make_obj(cl->root);
            VM_NEXT;
            VM_CASE(get)
            {
                value& obj = sp[-2];
                value& key = sp[-1];
                if (obj.type == vt::table) {
                    value* s = key.type == vt::string ? table_find_str(obj.t, key.s) : table_find(obj.t, key);
                    if (s != nullptr) {
                        obj = s->type == vt::weakref ? s->w->target : *s;
                        sp--;
                        VM_NEXT;
                    }
                } else if (obj.type == vt::array && key.type == vt::integer) {
                    if (static_cast<uint32_t>(key.i) < obj.a->size) {
                        const value& x = obj.a->data[key.i];
                        obj = x.type == vt::weakref ? x.w->target : x;
                        sp--;
                        VM_NEXT;
                    }
                }
                value r;
                SLOW({
                    value o = sp[-2], kk = sp[-1];
                    get_or_raise(v, o, kk, &r);
                });
                sp[-2] = r;
                sp--;
                VM_NEXT;
            }
            VM_CASE(getk)
            {
                value& obj = sp[-1];
                string_obj* key = k[arg_a(ins)].s;
                if (obj.type == vt::table) {
                    if (value* s = table_find_str(obj.t, key)) {
                        obj = s->type == vt::weakref ? s->w->target : *s;
                        VM_NEXT;
                    }
                } else if (obj.type == vt::instance) {
                    integer m = member_of(cl->proto, arg_a(ins), obj.in->klass, key);
                    if (m >= 0) {
                        uint32_t index = static_cast<uint32_t>(m) >> 2;
                        obj = (m & 3) == member_field ? obj.in->fields[index] : obj.in->klass->methods[index];
                        if (obj.type == vt::weakref) obj = obj.w->target;
                        VM_NEXT;
                    }
                } else if (obj.type == vt::klass) {
                    if (value* m = table_find_str(obj.k->members, key)) {
                        uint32_t index = static_cast<uint32_t>(m->i) >> 2;
                        obj = (m->i & 3) == member_field ? obj.k->fields[index] : obj.k->methods[index];
                        if (obj.type == vt::weakref) obj = obj.w->target;
                        VM_NEXT;
                    }
                }
                value r;
                SLOW({
                    value o = sp[-1];
                    get_or_raise(v, o, k[arg_a(ins)], &r);
                });
                sp[-1] = r;
                VM_NEXT;
            }
            VM_CASE(set)
            {
                value& obj = sp[-3];
                if (obj.type == vt::table) {
                    if (value* s = table_find(obj.t, sp[-2])) {
                        *s = sp[-1];
                        sp[-3] = sp[-1];
                        sp -= 2;
                        VM_NEXT;
                    }
                } else if (obj.type == vt::array && sp[-2].type == vt::integer) {
                    if (static_cast<uint32_t>(sp[-2].i) < obj.a->size) {
                        obj.a->data[sp[-2].i] = sp[-1];
                        sp[-3] = sp[-1];
                        sp -= 2;
                        VM_NEXT;
                    }
                }
                SLOW({
                    value o = sp[-3], kk = sp[-2], val = sp[-1];
                    set(v, o, kk, val, false);
                });
                sp[-3] = sp[-1];
                sp -= 2;
                VM_NEXT;
            }
            VM_CASE(setk)
            {
                value& obj = sp[-2];
                string_obj* key = k[arg_a(ins)].s;
                if (obj.type == vt::table) {
                    if (value* s = table_find_str(obj.t, key)) {
                        *s = sp[-1];
                        sp[-2] = sp[-1];
                        sp--;
                        VM_NEXT;
                    }
                } else if (obj.type == vt::instance) {
                    integer m = member_of(cl->proto, arg_a(ins), obj.in->klass, key);
                    if (m >= 0 && (m & 3) == member_field) {
                        obj.in->fields[static_cast<uint32_t>(m) >> 2] = sp[-1];
                        sp[-2] = sp[-1];
                        sp--;
                        VM_NEXT;
                    }
                }
                SLOW({
                    value o = sp[-2], val = sp[-1];
                    set(v, o, k[arg_a(ins)], val, false);
                });
                sp[-2] = sp[-1];
                sp--;
                VM_NEXT;
            }
            VM_CASE(newslot)
            SLOW({
                value o = sp[-3], kk = sp[-2], val = sp[-1];
                new_slot(v, o, kk, val, false);
            });
            sp[-3] = sp[-1];
            sp -= 2;
            if (g->used > g->gc_threshold) SLOW(gc_collect(v));
            VM_NEXT;
            VM_CASE(delete_)
            {
                value r;
                SLOW({
                    value o = sp[-2], kk = sp[-1];
                    r = delete_slot(v, o, kk);
                });
                sp[-2] = r;
                sp--;
                VM_NEXT;
            }
            VM_CASE(prepcall)
            {
                value r;
                SLOW({
                    value o = sp[-2], kk = sp[-1];
                    get_or_raise(v, o, kk, &r);
                });
                sp[-1] = sp[-2];
                sp[-2] = r;
                VM_NEXT;
            }
            VM_CASE(prepcallk)
            {
                value obj = sp[-1];
                string_obj* key = k[arg_a(ins)].s;
                if (obj.type == vt::instance) {
                    integer m = member_of(cl->proto, arg_a(ins), obj.in->klass, key);
                    if (m >= 0) {
                        uint32_t index = static_cast<uint32_t>(m) >> 2;
                        sp[-1] =
                            (m & 3) == member_field ? obj.in->fields[index] : obj.in->klass->methods[index];
                        *sp++ = obj;
                        VM_NEXT;
                    }
                } else if (obj.type == vt::table) {
                    if (value* s = table_find_str(obj.t, key)) {
                        sp[-1] = *s;
                        *sp++ = obj;
                        VM_NEXT;
                    }
                }
                value r;
                SLOW(get_or_raise(v, obj, k[arg_a(ins)], &r));
                sp[-1] = r;
                *sp++ = obj;
                VM_NEXT;
            }
            VM_CASE(call)
            VM_CASE(tailcall)
            {
                int argc = static_cast<int>(arg_a(ins));
                value* fn = sp - argc - 1;
                SAVE();
                if (g->interrupt != nullptr && g->interrupt->load(std::memory_order_relaxed))
                    check_interrupt(v);
                if (op_of(ins) == op_tailcall && fn->type == vt::closure && fr->flags == 0 &&
                    !fn->c->proto->generator && fn->c->env.is_null()) {
                    // replace the frame: the callee and its arguments move down to our slots
                    if (v->open_upvals != nullptr && v->open_upvals->where >= base) close_upvals(v, base);
                    while (!v->traps.empty() && v->traps.back().frame >= v->frames.size() - 1)
                        v->traps.pop_back();
                    value* dst = base - 1;
                    for (int i = 0; i <= argc; i++) dst[i] = fn[i];
                    v->frames.pop_back();
                    fn = dst;
                    v->top = fn + argc + 1;
                }
                if (fn->type == vt::closure) {
                    // the common case inline: exact arguments, no varargs or generator
                    closure_obj* c = fn->c;
                    proto_obj* p = c->proto;
                    if (argc == p->params && !p->varargs && !p->generator && c->env.is_null() &&
                        v->frames.size() < static_cast<size_t>(g->call_depth_limit) &&
                        v->stack_end - (fn + 1) > p->max_stack + 2 && !p->debug) {
                        v->frames.push_back({c, nullptr, p->code.data(),
                                             static_cast<uint32_t>(fn + 1 - v->stack), 0, nullptr});
                        v->top = fn + 1 + argc;
                        RELOAD();
                        VM_NEXT;
                    }
                }
                size_t fn_index = static_cast<size_t>(fn - v->stack);
                call_kind r = precall(v, fn, argc, 0);
                if (r == call_kind::suspended) {
                    if (v->nesting != 1) {
                        v->top = v->stack + fn_index + 1;
                        raise_msg(v, "cannot suspend through native calls");
                    }
                    v->state = vm_state::suspended;
                    return;
                }
                RELOAD();
                if (r == call_kind::frame && cl->proto->debug && !g->debug_hook.is_null() && !g->in_hook)
                    SLOW(call_debug_hook(v, 'c', cl->proto, cl->proto->line));
                else if (r == call_kind::done && g->used > g->gc_threshold)
                    SLOW(gc_collect(v)); // natives allocate too
                VM_NEXT;
            }
            VM_CASE(return_)
            VM_CASE(returnnull)
            {
                value r = op_of(ins) == op_return_ ? sp[-1] : value();
                if (cl->proto->debug && !g->debug_hook.is_null() && !g->in_hook) {
                    SAVE();
                    *v->top++ = r; // kept alive while the hook runs
                    call_debug_hook(v, 'r', cl->proto, frame_line(*fr));
                    RELOAD();
                    sp--;
                }
                uint32_t flags = fr->flags;
                if (v->open_upvals != nullptr && v->open_upvals->where >= base) close_upvals(v, base);
                while (!v->traps.empty() && v->traps.back().frame >= v->frames.size() - 1)
                    v->traps.pop_back();
                if (flags & frame_generator) {
                    fr->gen->state = gen_state::dead;
                    fr->gen->stack.clear();
                }
                if (flags & frame_ctor) r = base[0];
                base[-1] = r;
                v->top = base;
                v->frames.pop_back();
                if (flags & frame_boundary) return;
                RELOAD();
                VM_NEXT;
            }
            VM_CASE(add)
            {
                value& a = sp[-2];
                value& b = sp[-1];
                if (a.type == vt::integer && b.type == vt::integer) {
                    a.i = static_cast<integer>(static_cast<uint32_t>(a.i) + static_cast<uint32_t>(b.i));
                    sp--;
                    VM_NEXT;
                }
                if (a.type == vt::real && b.type == vt::real) {
                    a.f += b.f;
                    sp--;
                    VM_NEXT;
                }
                value r;
                SLOW({
                    value x = sp[-2], y = sp[-1];
                    arith(v, op_add, x, y, &r);
                });
                sp[-2] = r;
                sp--;
                if (r.type == vt::string && g->used > g->gc_threshold) SLOW(gc_collect(v));
                VM_NEXT;
            }
            VM_CASE(sub)
            {
                value& a = sp[-2];
                value& b = sp[-1];
                if (a.type == vt::integer && b.type == vt::integer) {
                    a.i = static_cast<integer>(static_cast<uint32_t>(a.i) - static_cast<uint32_t>(b.i));
                    sp--;
                    VM_NEXT;
                }
                value r;
                SLOW({
                    value x = sp[-2], y = sp[-1];
                    arith(v, op_sub, x, y, &r);
                });
                sp[-2] = r;
                sp--;
                VM_NEXT;
            }
            VM_CASE(mul)
            {
                value& a = sp[-2];
                value& b = sp[-1];
                if (a.type == vt::integer && b.type == vt::integer) {
                    a.i = static_cast<integer>(static_cast<uint32_t>(a.i) * static_cast<uint32_t>(b.i));
                    sp--;
                    VM_NEXT;
                }
                value r;
                SLOW({
                    value x = sp[-2], y = sp[-1];
                    arith(v, op_mul, x, y, &r);
                });
                sp[-2] = r;
                sp--;
                VM_NEXT;
            }
            VM_CASE(div)
            VM_CASE(mod)
            {
                value& a = sp[-2];
                value& b = sp[-1];
                if (a.type == vt::integer && b.type == vt::integer && b.i > 0) {
                    a.i = op_of(ins) == op_div ? a.i / b.i : a.i % b.i;
                    sp--;
                    VM_NEXT;
                }
                value r;
                opcode op = op_of(ins);
                SLOW({
                    value x = sp[-2], y = sp[-1];
                    arith(v, op, x, y, &r);
                });
                sp[-2] = r;
                sp--;
                VM_NEXT;
            }
            VM_CASE(band)
            VM_CASE(bor)
            VM_CASE(bxor)
            VM_CASE(shl)
            VM_CASE(shr)
            VM_CASE(ushr)
            {
                value& a = sp[-2];
                value& b = sp[-1];
                if (a.type == vt::integer && b.type == vt::integer) {
                    uint32_t x = static_cast<uint32_t>(a.i), y = static_cast<uint32_t>(b.i);
                    switch (op_of(ins)) {
                    case op_band:
                        x &= y;
                        break;
                    case op_bor:
                        x |= y;
                        break;
                    case op_bxor:
                        x ^= y;
                        break;
                    case op_shl:
                        x <<= (y & 31);
                        break;
                    case op_shr:
                        x = static_cast<uint32_t>(a.i >> (y & 31));
                        break;
                    default:
                        x >>= (y & 31);
                        break;
                    }
                    a.i = static_cast<integer>(x);
                    sp--;
                    VM_NEXT;
                }
                value r;
                opcode op = op_of(ins);
                SLOW({
                    value x = sp[-2], y = sp[-1];
                    bitwise(v, op, x, y, &r);
                });
                sp[-2] = r;
                sp--;
                VM_NEXT;
            }
            VM_CASE(eq)
            sp[-2] = value::make_bool(equal(sp[-2], sp[-1]));
            sp--;
            VM_NEXT;
            VM_CASE(ne)
            sp[-2] = value::make_bool(!equal(sp[-2], sp[-1]));
            sp--;
            VM_NEXT;
            VM_CASE(lt)
            VM_CASE(le)
            VM_CASE(gt)
            VM_CASE(ge)
            {
                value& a = sp[-2];
                value& b = sp[-1];
                bool r;
                if (a.type == vt::integer && b.type == vt::integer) {
                    switch (op_of(ins)) {
                    case op_lt:
                        r = a.i < b.i;
                        break;
                    case op_le:
                        r = a.i <= b.i;
                        break;
                    case op_gt:
                        r = a.i > b.i;
                        break;
                    default:
                        r = a.i >= b.i;
                        break;
                    }
                } else if (a.is_number() && b.is_number()) {
                    double x = a.to_double(), y = b.to_double();
                    switch (op_of(ins)) {
                    case op_lt:
                        r = x < y;
                        break;
                    case op_le:
                        r = x <= y;
                        break;
                    case op_gt:
                        r = x > y;
                        break;
                    default:
                        r = x >= y;
                        break;
                    }
                } else {
                    int c;
                    SLOW({
                        value x = sp[-2], y = sp[-1];
                        c = compare(v, x, y);
                    });
                    switch (op_of(ins)) {
                    case op_lt:
                        r = c < 0;
                        break;
                    case op_le:
                        r = c <= 0;
                        break;
                    case op_gt:
                        r = c > 0;
                        break;
                    default:
                        r = c >= 0;
                        break;
                    }
                }
                sp[-2] = value::make_bool(r);
                sp--;
                VM_NEXT;
            }
            VM_CASE(cmp3)
            {
                int c;
                SLOW({
                    value x = sp[-2], y = sp[-1];
                    c = compare(v, x, y);
                });
                sp[-2] = value::make_int(c);
                sp--;
                VM_NEXT;
            }
            VM_CASE(in)
            {
                bool r;
                SLOW({
                    value key = sp[-2], obj = sp[-1];
                    r = raw_in(v, obj, key);
                });
                sp[-2] = value::make_bool(r);
                sp--;
                VM_NEXT;
            }
            VM_CASE(instanceof)
            {
                bool r;
                SLOW({
                    value obj = sp[-2], cls = sp[-1];
                    r = instance_of(v, obj, cls);
                });
                sp[-2] = value::make_bool(r);
                sp--;
                VM_NEXT;
            }
            VM_CASE(neg)
            {
                if (sp[-1].type == vt::integer) {
                    sp[-1].i = static_cast<integer>(0u - static_cast<uint32_t>(sp[-1].i));
                    VM_NEXT;
                }
                value r;
                SLOW({
                    value x = sp[-1];
                    r = negate(v, x);
                });
                sp[-1] = r;
                VM_NEXT;
            }
            VM_CASE(not_) sp[-1] = value::make_bool(!is_true(sp[-1]));
            VM_NEXT;
            VM_CASE(bnot)
            if (sp[-1].type != vt::integer) {
                SAVE();
                raise_msg(v, "attempt to perform a bitwise op on a %s", type_name(sp[-1].type));
            }
            sp[-1].i = ~sp[-1].i;
            VM_NEXT;
            VM_CASE(typeof_)
            {
                value r;
                SLOW({
                    value x = sp[-1];
                    r = type_of_value(v, x);
                });
                sp[-1] = r;
                VM_NEXT;
            }
            VM_CASE(clone)
            {
                value r;
                SLOW({
                    value x = sp[-1];
                    r = clone_value(v, x);
                });
                sp[-1] = r;
                if (g->used > g->gc_threshold) SLOW(gc_collect(v));
                VM_NEXT;
            }
            VM_CASE(jmp) pc += arg_sa(ins);
            VM_NEXT;
            VM_CASE(loop)
            pc += arg_sa(ins);
            if (g->interrupt != nullptr && g->interrupt->load(std::memory_order_relaxed)) {
                SAVE();
                check_interrupt(v);
            }
            VM_NEXT;
            VM_CASE(jmpf)
            sp--;
            if (!is_true(*sp)) pc += arg_sa(ins);
            VM_NEXT;
            VM_CASE(jmpt)
            sp--;
            if (is_true(*sp)) pc += arg_sa(ins);
            VM_NEXT;
            VM_CASE(andjmp)
            if (!is_true(sp[-1]))
                pc += arg_sa(ins);
            else
                sp--;
            VM_NEXT;
            VM_CASE(orjmp)
            if (is_true(sp[-1]))
                pc += arg_sa(ins);
            else
                sp--;
            VM_NEXT;
            VM_CASE(newtable)
            {
                SAVE();
                table_obj* t = table_new(v, arg_a(ins) < 1024 ? arg_a(ins) : 1024);
                *sp++ = value::make_obj(t);
                if (g->used > g->gc_threshold) SLOW(gc_collect(v));
                VM_NEXT;
            }
            VM_CASE(newarray)
            {
                SAVE();
                array_obj* a = array_new(v, 0);
                *sp++ = value::make_obj(a);
                if (arg_a(ins) > 0) array_reserve(v, a, arg_a(ins) < 1024 ? arg_a(ins) : 1024);
                if (g->used > g->gc_threshold) SLOW(gc_collect(v));
                VM_NEXT;
            }
            VM_CASE(tslot)
            SLOW({
                value t = sp[-3], kk = sp[-2], val = sp[-1];
                if (t.type != vt::table) raise_msg(v, "bad table literal");
                if (kk.is_null()) raise_msg(v, "null cannot be used as index");
                table_set(v, t.t, kk, val);
            });
            sp -= 2;
            VM_NEXT;
            VM_CASE(apush)
            SLOW({
                value a = sp[-2], val = sp[-1];
                if (a.type != vt::array) raise_msg(v, "bad array literal");
                array_push(v, a.a, val);
            });
            sp--;
            VM_NEXT;
            VM_CASE(closure)
            {
                proto_obj* p = cl->proto->protos[arg_a(ins)];
                SAVE();
                closure_obj* c = closure_new(v, p, cl->root);
                base = v->stack + fr->base;
                uint32_t nfree = 0;
                for (const upval_desc& u : p->upvals) nfree += u.source == upval_free;
                value* args = sp - p->defaults - nfree;
                for (uint32_t i = 0; i < p->defaults; i++) c->defaults[i] = args[i];
                for (uint32_t i = 0; i < c->nup; i++) {
                    const upval_desc& u = p->upvals[i];
                    if (u.source == upval_local) {
                        c->up[i] = find_upval(v, base + u.index);
                    } else if (u.source == upval_outer) {
                        c->up[i] = cl->up[u.index];
                    } else {
                        upval_obj* fv = upval_new(v, nullptr);
                        fv->closed = args[p->defaults + u.index];
                        fv->where = &fv->closed;
                        c->up[i] = fv;
                    }
                }
                sp = args;
                *sp++ = value::make_obj(c);
                if (g->used > g->gc_threshold) SLOW(gc_collect(v));
                VM_NEXT;
            }
            VM_CASE(newclass)
            {
                uint32_t flags = arg_a(ins);
                value basecls, attrs;
                value* args = sp - (flags & 1) - (flags >> 1);
                if (flags & 1) basecls = args[0];
                if (flags & 2) attrs = args[flags & 1];
                SLOW({
                    if ((flags & 1) && basecls.type != vt::klass)
                        raise_msg(v, "trying to inherit from a %s", type_name(basecls.type));
                    class_obj* nk = class_new(v, (flags & 1) ? basecls.k : nullptr);
                    nk->attrs = attrs;
                    value cls = value::make_obj(nk);
                    *v->top++ = cls;
                    // the base's _inherited runs on the new class with its attributes
                    if ((flags & 1) && !basecls.k->meta[mm_inherited].is_null())
                        call_function(v, basecls.k->meta[mm_inherited], cls, &attrs, 1);
                    v->top = args;
                    *v->top++ = cls;
                });
                VM_NEXT;
            }
            VM_CASE(classmember)
            {
                uint32_t flags = arg_a(ins);
                value* args = sp - 2 - (flags >> 1);
                SLOW({
                    value cls = args[-1];
                    value attrs = (flags & 2) ? args[0] : value();
                    value key = sp[-2], val = sp[-1];
                    if (cls.type != vt::klass) raise_msg(v, "bad class declaration");
                    class_obj* kc = cls.k;
                    if (!kc->meta[mm_newmember].is_null()) {
                        value a[4] = {key, val, attrs, value::make_bool(flags & 1)};
                        call_function(v, kc->meta[mm_newmember], cls, a, 4);
                    } else {
                        if (kc->locked)
                            raise_msg(v, "trying to modify a class that has already been instantiated");
                        if (key.is_null()) raise_msg(v, "null cannot be used as index");
                        class_add_member(v, kc, key, val, flags & 1, attrs);
                    }
                    v->top = args;
                });
                VM_NEXT;
            }
            VM_CASE(pushtrap)
            v->traps.push_back({static_cast<uint32_t>(v->frames.size() - 1), static_cast<uint32_t>(sp - base),
                                pc + arg_sa(ins)});
            VM_NEXT;
            VM_CASE(poptrap)
            for (uint32_t i = 0; i < arg_a(ins); i++) {
                if (!v->traps.empty() && v->traps.back().frame == v->frames.size() - 1) v->traps.pop_back();
            }
            VM_NEXT;
            VM_CASE(throw_)
            SAVE();
            raise(v, sp[-1], status::runtime, true);
            VM_CASE(closeupv) close_upvals(v, base + arg_a(ins));
            VM_NEXT;
            VM_CASE(foreach)
            {
                value* slots = base + arg_a8(ins);
                if (slots[0].type == vt::generator) {
                    if (slots[0].g->state == gen_state::dead) {
                        pc += arg_sb(ins);
                        VM_NEXT;
                    }
                    *sp++ = slots[0];
                    SAVE();
                    resume_generator(v, sp);
                    RELOAD();
                    VM_NEXT;
                }
                bool more;
                SLOW(more = foreach_step(v, base + arg_a8(ins)));
                if (more)
                    pc++;
                else
                    pc += arg_sb(ins);
                VM_NEXT;
            }
            VM_CASE(foreachgen)
            {
                value* slots = base + arg_a8(ins);
                value r = *--sp;
                if (slots[0].type != vt::generator || slots[0].g->state == gen_state::dead) {
                    pc += arg_sb(ins);
                    VM_NEXT;
                }
                integer n = slots[1].type == vt::integer ? slots[1].i : 0;
                slots[2] = value::make_int(n);
                slots[3] = r;
                slots[1] = value::make_int(n + 1);
                VM_NEXT;
            }
            VM_CASE(yield)
            {
                if (!(fr->flags & frame_generator)) {
                    SAVE();
                    raise_msg(v, "yield outside a generator");
                }
                value r = *--sp;
                generator_obj* gen = fr->gen;
                gen->stack.assign(base, sp);
                gen->pc = static_cast<uint32_t>(pc - cl->proto->code.data());
                uint32_t fi = static_cast<uint32_t>(v->frames.size() - 1);
                while (!v->traps.empty() && v->traps.back().frame >= fi) {
                    const trap& t = v->traps.back();
                    gen->traps.insert(gen->traps.begin(),
                                      {t.sp, static_cast<uint32_t>(t.handler - cl->proto->code.data())});
                    v->traps.pop_back();
                }
                // captured locals move with the frame: they point into the saved slots
                while (v->open_upvals != nullptr && v->open_upvals->where >= base) {
                    upval_obj* u = v->open_upvals;
                    v->open_upvals = u->next;
                    if (u->where >= sp) {
                        u->closed = *u->where;
                        u->where = &u->closed;
                        continue;
                    }
                    u->where = gen->stack.data() + (u->where - base);
                    u->next = gen->open;
                    gen->open = u;
                }
                gen->state = gen_state::suspended;
                base[-1] = r;
                v->top = base;
                v->frames.pop_back();
                RELOAD();
                VM_NEXT;
            }
            VM_CASE(resume)
            SAVE();
            resume_generator(v, sp);
            RELOAD();
            VM_NEXT;
            VM_CASE(getbase)
            {
                if (cl->klass != nullptr) {
                    *sp++ = cl->klass->base != nullptr ? value::make_obj(cl->klass->base) : value();
                    VM_NEXT;
                }
                // outside a method: a 2.2 script's global named `base`, else null
                value found;
                SLOW({
                    if (cl->root != nullptr) {
                        if (value* s = table_find(cl->root, value::make_obj(str_new(v, "base")))) found = *s;
                    }
                });
                *sp++ = found;
                VM_NEXT;
            }
            VM_CASE(delegate)
            {
                value d = sp[-2], t = sp[-1];
                SAVE();
                if (t.type != vt::table) raise_msg(v, "delegate: the target must be a table");
                if (d.type != vt::table && !d.is_null())
                    raise_msg(v, "delegate: the delegate must be a table or null");
                if (!set_delegate(v, t.t, d.is_null() ? nullptr : d.t)) raise_msg(v, "delegate cycle");
                sp[-2] = t;
                sp--;
                VM_NEXT;
            }
            VM_CASE(vargc)
            {
                const value& a = base[arg_a(ins)];
                *sp++ = value::make_int(a.type == vt::array ? static_cast<integer>(a.a->size) : 0);
                VM_NEXT;
            }
            VM_CASE(incl)
            VM_CASE(pincl)
            VM_CASE(addl)
            {
                value& slot = base[arg_a8(ins)];
                int32_t delta = arg_sb(ins);
                if (op_of(ins) == op_pincl) *sp++ = slot;
                if (slot.type == vt::integer) {
                    slot.i =
                        static_cast<integer>(static_cast<uint32_t>(slot.i) + static_cast<uint32_t>(delta));
                } else if (slot.type == vt::real) {
                    slot.f += static_cast<real>(delta);
                } else {
                    value r;
                    SLOW({
                        value x = base[arg_a8(ins)];
                        arith(v, op_add, x, value::make_int(delta), &r);
                    });
                    base[arg_a8(ins)] = r;
                }
                if (op_of(ins) == op_incl) *sp++ = base[arg_a8(ins)];
                VM_NEXT;
            }
            VM_CASE(incf)
            VM_CASE(pincf)
            {
                value old, now;
                int32_t delta = arg_sa(ins);
                SLOW({
                    value o = sp[-2], kk = sp[-1];
                    get_or_raise(v, o, kk, &old);
                    arith(v, op_add, old, value::make_int(delta), &now);
                    set(v, o, kk, now, false);
                });
                sp[-2] = op_of(ins) == op_incf ? now : old;
                sp--;
                VM_NEXT;
            }
            VM_CASE(jlt)
            VM_CASE(jle)
            VM_CASE(jgt)
            VM_CASE(jge)
            VM_CASE(jeq)
            VM_CASE(jne)
            {
                value& a = sp[-2];
                value& b = sp[-1];
                bool r;
                opcode op = op_of(ins);
                if (a.type == vt::integer && b.type == vt::integer) {
                    switch (op) {
                    case op_jlt:
                        r = a.i < b.i;
                        break;
                    case op_jle:
                        r = a.i <= b.i;
                        break;
                    case op_jgt:
                        r = a.i > b.i;
                        break;
                    case op_jge:
                        r = a.i >= b.i;
                        break;
                    case op_jeq:
                        r = a.i == b.i;
                        break;
                    default:
                        r = a.i != b.i;
                        break;
                    }
                } else if (op == op_jeq || op == op_jne) {
                    r = equal(a, b) == (op == op_jeq);
                } else {
                    int c;
                    SLOW({
                        value x = sp[-2], y = sp[-1];
                        if (x.is_number() && y.is_number()) {
                            double fx = x.to_double(), fy = y.to_double();
                            c = fx < fy ? -1 : fx > fy ? 1 : fx == fy ? 0 : 2;
                        } else {
                            c = compare(v, x, y);
                        }
                    });
                    switch (op) {
                    case op_jlt:
                        r = c == -1;
                        break;
                    case op_jle:
                        r = c == -1 || c == 0;
                        break;
                    case op_jgt:
                        r = c == 1;
                        break;
                    default:
                        r = c == 1 || c == 0;
                        break;
                    }
                }
                sp -= 2;
                if (!r) pc += arg_sa(ins);
                VM_NEXT;
            }
            VM_CASE(line)
            if (!g->debug_hook.is_null() && !g->in_hook)
                SLOW(call_debug_hook(v, 'l', cl->proto, static_cast<int>(arg_a(ins))));
            VM_NEXT;
        default:
            SAVE();
            raise_msg(v, "bad instruction");
        }
    }
}

} // namespace
} // namespace engine::core
