// Creating and freeing every kind of heap object except strings and tables,
// and the per-thread VM structure with its growable stack.

#include <cstring>
#include <new>

#include "engine/core/vm.h"

namespace engine::core {

void gc_link(shared_state* g, gc_object* o, vt kind)
{
    o->kind = kind;
    o->marked = 0;
    o->gc_next = g->objects;
    g->objects = o;
    g->live++;
}

// ---- arrays

array_obj* array_new(vm* v, uint32_t size)
{
    auto* a = static_cast<array_obj*>(mem_alloc(v->g, sizeof(array_obj)));
    a->data = nullptr;
    a->size = 0;
    a->capacity = 0;
    gc_link(v->g, a, vt::array);
    if (size > 0) array_resize(v, a, size, value());
    return a;
}

void array_reserve(vm* v, array_obj* a, uint32_t capacity)
{
    if (capacity <= a->capacity) return;
    if (capacity > 0x10000000u) throw_memory();
    a->data = static_cast<value*>(
        mem_realloc(v->g, a->data, a->capacity * sizeof(value), capacity * sizeof(value)));
    a->capacity = capacity;
}

void array_push(vm* v, array_obj* a, const value& val)
{
    if (a->size == a->capacity) {
        value copy = val; // val may live in the array
        array_reserve(v, a, a->capacity < 4 ? 4 : a->capacity * 2);
        a->data[a->size++] = copy;
        return;
    }
    a->data[a->size++] = val;
}

void array_resize(vm* v, array_obj* a, uint32_t size, const value& fill)
{
    value f = fill;
    if (size > a->capacity) array_reserve(v, a, size);
    for (uint32_t i = a->size; i < size; i++) a->data[i] = f;
    a->size = size;
}

void array_insert(vm* v, array_obj* a, uint32_t at, const value& val)
{
    value copy = val;
    array_push(v, a, value());
    std::memmove(a->data + at + 1, a->data + at, (a->size - 1 - at) * sizeof(value));
    a->data[at] = copy;
}

void array_erase(array_obj* a, uint32_t at)
{
    std::memmove(a->data + at, a->data + at + 1, (a->size - at - 1) * sizeof(value));
    a->size--;
}

// ---- functions

proto_obj* proto_new(vm* v)
{
    void* mem = mem_alloc(v->g, sizeof(proto_obj));
    auto* p = new (mem) proto_obj();
    p->name = nullptr;
    p->source = nullptr;
    p->line = 0;
    p->params = 1;
    p->defaults = 0;
    p->max_stack = 0;
    p->varargs = 0;
    p->generator = 0;
    p->debug = 0;
    p->accounted = 0;
    gc_link(v->g, p, vt::proto);
    return p;
}

closure_obj* closure_new(vm* v, proto_obj* p, table_obj* root)
{
    uint32_t nup = static_cast<uint32_t>(p->upvals.size());
    size_t bytes = sizeof(closure_obj) + (nup > 0 ? nup - 1 : 0) * sizeof(upval_obj*);
    auto* c = static_cast<closure_obj*>(mem_alloc(v->g, bytes));
    c->proto = p;
    c->root = root;
    c->env = value();
    c->klass = nullptr;
    c->defaults = nullptr;
    c->ndefaults = p->defaults;
    c->nup = nup;
    for (uint32_t i = 0; i < nup; i++) c->up[i] = nullptr;
    if (p->defaults > 0) {
        c->defaults = static_cast<value*>(mem_alloc(v->g, p->defaults * sizeof(value)));
        for (uint32_t i = 0; i < p->defaults; i++) c->defaults[i] = value();
    }
    gc_link(v->g, c, vt::closure);
    return c;
}

native_obj* native_new(vm* v, native_fn fn, uint32_t nfree)
{
    auto* n = static_cast<native_obj*>(mem_alloc(v->g, sizeof(native_obj)));
    n->fn = fn;
    n->name = nullptr;
    n->count = 0;
    n->nmask = 0;
    n->masks = nullptr;
    n->nfree = 0;
    n->env = value();
    n->free = nullptr;
    if (nfree > 0) {
        n->free = static_cast<value*>(mem_alloc(v->g, nfree * sizeof(value)));
        for (uint32_t i = 0; i < nfree; i++) n->free[i] = value();
        n->nfree = nfree;
    }
    gc_link(v->g, n, vt::native);
    return n;
}

upval_obj* upval_new(vm* v, value* where)
{
    auto* u = static_cast<upval_obj*>(mem_alloc(v->g, sizeof(upval_obj)));
    u->where = where;
    u->closed = value();
    u->next = nullptr;
    gc_link(v->g, u, vt::upval);
    return u;
}

// ---- classes and instances

class_obj* class_new(vm* v, class_obj* base)
{
    void* mem = mem_alloc(v->g, sizeof(class_obj));
    auto* k = new (mem) class_obj();
    k->id = v->g->next_class_id++;
    k->base = base;
    k->members = nullptr;
    k->has_meta = false;
    k->locked = false;
    k->tag = nullptr;
    gc_link(v->g, k, vt::klass);
    k->members = table_new(v);
    if (base != nullptr) {
        for (int i = table_next(base->members, 0); i >= 0; i = table_next(base->members, i + 1))
            table_set(v, k->members, base->members->nodes[i].key, base->members->nodes[i].val);
        charge(v->g, (base->fields.size() + base->methods.size()) * 2 * sizeof(value));
        k->fields = base->fields;
        k->methods = base->methods;
        k->field_attrs = base->field_attrs;
        k->method_attrs = base->method_attrs;
        for (int m = 0; m < mm_count; m++) k->meta[m] = base->meta[m];
        k->has_meta = base->has_meta;
        k->tag = base->tag;
        k->constructor = base->constructor;
    }
    return k;
}

void class_add_member(vm* v, class_obj* k, const value& key, const value& val, bool is_static,
                      const value& attrs)
{
    shared_state* g = v->g;
    bool is_function = val.type == vt::closure || val.type == vt::native;
    if (val.type == vt::closure && val.c->klass == nullptr) val.c->klass = k;
    value* slot = table_find(k->members, key);
    if (slot != nullptr) {
        int kind = slot->i & 3;
        uint32_t index = static_cast<uint32_t>(slot->i) >> 2;
        if (kind == member_field && !is_static && !is_function) {
            k->fields[index] = val;
            if (!attrs.is_null()) k->field_attrs[index] = attrs;
            return;
        }
        if (kind != member_field) {
            k->methods[index] = val;
            if (!attrs.is_null()) k->method_attrs[index] = attrs;
            slot->i = static_cast<integer>(index << 2 | (is_static ? member_static : kind));
            goto meta;
        }
    }
    charge(g, 2 * sizeof(value)); // the member's value and attributes
    if (!is_static && !is_function) {
        table_set(v, k->members, key,
                  value::make_int(static_cast<integer>(k->fields.size() << 2 | member_field)));
        k->fields.push_back(val);
        k->field_attrs.push_back(attrs);
        return;
    }
    table_set(v, k->members, key,
              value::make_int(static_cast<integer>(k->methods.size() << 2 |
                                                   (is_static ? member_static : member_method))));
    k->methods.push_back(val);
    k->method_attrs.push_back(attrs);
meta:
    if (key.type == vt::string) {
        if (key.s == g->str_constructor) k->constructor = val;
        for (int m = 0; m < mm_count; m++) {
            if (key.s == g->mm_names[m]) {
                k->meta[m] = val;
                k->has_meta = true;
            }
        }
    }
}

instance_obj* instance_new(vm* v, class_obj* k)
{
    uint32_t n = static_cast<uint32_t>(k->fields.size());
    size_t bytes = sizeof(instance_obj) + (n > 0 ? n - 1 : 0) * sizeof(value);
    auto* in = static_cast<instance_obj*>(mem_alloc(v->g, bytes));
    in->klass = k;
    in->user = nullptr;
    in->release = nullptr;
    in->nfields = n;
    for (uint32_t i = 0; i < n; i++) in->fields[i] = k->fields[i];
    k->locked = true;
    gc_link(v->g, in, vt::instance);
    return in;
}

// ---- the rest

generator_obj* generator_new(vm* v, closure_obj* c)
{
    void* mem = mem_alloc(v->g, sizeof(generator_obj));
    auto* gen = new (mem) generator_obj();
    gen->closure = c;
    gen->state = gen_state::suspended;
    gen->open = nullptr;
    gen->pc = 0;
    gc_link(v->g, gen, vt::generator);
    return gen;
}

thread_obj* thread_new(vm* v)
{
    vm* t = vm_new(v->g);
    auto* th = static_cast<thread_obj*>(mem_alloc(v->g, sizeof(thread_obj)));
    th->thread = t;
    t->self = th;
    gc_link(v->g, th, vt::thread);
    return th;
}

weakref_obj* weakref_new(vm* v, const value& target)
{
    auto* w = static_cast<weakref_obj*>(mem_alloc(v->g, sizeof(weakref_obj)));
    w->target = target;
    gc_link(v->g, w, vt::weakref);
    return w;
}

userdata_obj* userdata_new(vm* v, size_t size)
{
    size_t bytes = sizeof(userdata_obj) + (size > 16 ? size - 16 : 0);
    auto* u = static_cast<userdata_obj*>(mem_alloc(v->g, bytes));
    u->size = size;
    u->release = nullptr;
    u->tag = nullptr;
    u->delegate = nullptr;
    std::memset(u->data, 0, size > 16 ? size : 16);
    gc_link(v->g, u, vt::userdata);
    return u;
}

void object_free(shared_state* g, gc_object* o)
{
    g->live--;
    switch (o->kind) {
    case vt::string: {
        auto* s = static_cast<string_obj*>(o);
        mem_free(g, s, sizeof(string_obj) + s->len);
        break;
    }
    case vt::table:
        table_free(g, static_cast<table_obj*>(o));
        break;
    case vt::array: {
        auto* a = static_cast<array_obj*>(o);
        mem_free(g, a->data, a->capacity * sizeof(value));
        mem_free(g, a, sizeof(array_obj));
        break;
    }
    case vt::closure: {
        auto* c = static_cast<closure_obj*>(o);
        mem_free(g, c->defaults, c->ndefaults * sizeof(value));
        mem_free(g, c, sizeof(closure_obj) + (c->nup > 0 ? c->nup - 1 : 0) * sizeof(upval_obj*));
        break;
    }
    case vt::native: {
        auto* n = static_cast<native_obj*>(o);
        mem_free(g, n->free, n->nfree * sizeof(value));
        mem_free(g, n->masks, n->nmask * sizeof(uint32_t));
        mem_free(g, n, sizeof(native_obj));
        break;
    }
    case vt::generator: {
        auto* gen = static_cast<generator_obj*>(o);
        gen->~generator_obj();
        mem_free(g, gen, sizeof(generator_obj));
        break;
    }
    case vt::userdata: {
        auto* u = static_cast<userdata_obj*>(o);
        if (u->release != nullptr) u->release(u->data, u->size);
        mem_free(g, u, sizeof(userdata_obj) + (u->size > 16 ? u->size - 16 : 0));
        break;
    }
    case vt::thread: {
        auto* th = static_cast<thread_obj*>(o);
        vm_free(th->thread);
        mem_free(g, th, sizeof(thread_obj));
        break;
    }
    case vt::klass: {
        auto* k = static_cast<class_obj*>(o);
        discharge(g, (k->fields.size() + k->methods.size()) * 2 * sizeof(value));
        k->~class_obj();
        mem_free(g, k, sizeof(class_obj));
        break;
    }
    case vt::instance: {
        auto* in = static_cast<instance_obj*>(o);
        if (in->release != nullptr) in->release(in->user, 0);
        mem_free(g, in, sizeof(instance_obj) + (in->nfields > 0 ? in->nfields - 1 : 0) * sizeof(value));
        break;
    }
    case vt::weakref:
        mem_free(g, o, sizeof(weakref_obj));
        break;
    case vt::proto: {
        auto* p = static_cast<proto_obj*>(o);
        discharge(g, p->accounted);
        p->~proto_obj();
        mem_free(g, p, sizeof(proto_obj));
        break;
    }
    case vt::upval:
        mem_free(g, o, sizeof(upval_obj));
        break;
    default:
        break;
    }
}

// ---- VM structures

vm* vm_new(shared_state* g)
{
    vm* v = new vm();
    v->g = g;
    const size_t slots = 64;
    v->stack = static_cast<value*>(mem_alloc(g, slots * sizeof(value)));
    for (size_t i = 0; i < slots; i++) v->stack[i] = value();
    v->stack_end = v->stack + slots;
    v->top = v->stack;
    v->open_upvals = nullptr;
    v->state = vm_state::idle;
    v->self = nullptr;
    v->error_status = status::ok;
    v->has_error = false;
    v->nesting = 0;
    v->uncatchable = false;
    v->error_thrown = false;
    g->threads.push_back(v);
    return v;
}

void vm_free(vm* v)
{
    shared_state* g = v->g;
    for (size_t i = 0; i < g->threads.size(); i++) {
        if (g->threads[i] == v) {
            g->threads.erase(g->threads.begin() + static_cast<long>(i));
            break;
        }
    }
    mem_free(g, v->stack, static_cast<size_t>(v->stack_end - v->stack) * sizeof(value));
    delete v;
}

void stack_grow(vm* v, size_t need)
{
    size_t size = static_cast<size_t>(v->stack_end - v->stack);
    size_t used = static_cast<size_t>(v->top - v->stack);
    size_t want = size * 2;
    if (want < used + need + 32) want = used + need + 32;
    if (want > (1u << 22)) {
        if (used + need + 8 > (1u << 22)) raise_msg(v, "stack overflow");
        want = 1u << 22;
    }
    value* old = v->stack;
    auto* fresh =
        static_cast<value*>(mem_realloc(v->g, v->stack, size * sizeof(value), want * sizeof(value)));
    for (size_t i = size; i < want; i++) fresh[i] = value();
    v->stack = fresh;
    v->stack_end = fresh + want;
    v->top = fresh + used;
    for (upval_obj* u = v->open_upvals; u != nullptr; u = u->next) u->where = fresh + (u->where - old);
}

void close_upvals(vm* v, value* level)
{
    while (v->open_upvals != nullptr && v->open_upvals->where >= level) {
        upval_obj* u = v->open_upvals;
        u->closed = *u->where;
        u->where = &u->closed;
        v->open_upvals = u->next;
    }
}

} // namespace engine::core
