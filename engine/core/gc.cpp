// The collector: a full mark and sweep. It runs only at safe points of the
// VM loop (and on request), where every live value is reachable from the
// roots - the root, registry and constant tables, the hooks, and the stacks
// of the VMs that are running - so cycles are reclaimed like any garbage.

#include "engine/core/vm.h"

namespace engine::core {
namespace {

struct marker {
    std::vector<gc_object*> gray;

    void obj(gc_object* o)
    {
        if (o == nullptr || o->marked) return;
        o->marked = 1;
        if (o->kind != vt::string) gray.push_back(o);
    }
    void val(const value& v)
    {
        if (is_collectable(v.type)) obj(v.o);
    }
    void vals(const value* p, size_t n)
    {
        for (size_t i = 0; i < n; i++) val(p[i]);
    }
    void vals(const std::vector<value>& vs) { vals(vs.data(), vs.size()); }

    void machine(vm* t)
    {
        vals(t->stack, static_cast<size_t>(t->top - t->stack));
        for (const frame& f : t->frames) {
            obj(f.cl);
            obj(f.nat);
            obj(f.gen);
        }
        for (upval_obj* u = t->open_upvals; u != nullptr; u = u->next) obj(u);
        val(t->error);
        val(t->suspend_result);
        val(t->thread_fn);
        obj(t->self);
    }

    void children(gc_object* o)
    {
        switch (o->kind) {
        case vt::table: {
            auto* t = static_cast<table_obj*>(o);
            for (uint32_t i = 0; i < t->capacity; i++) {
                if (t->nodes[i].key.type == vt::null) continue;
                val(t->nodes[i].key);
                val(t->nodes[i].val);
            }
            obj(t->delegate);
            break;
        }
        case vt::array: {
            auto* a = static_cast<array_obj*>(o);
            vals(a->data, a->size);
            break;
        }
        case vt::closure: {
            auto* c = static_cast<closure_obj*>(o);
            obj(c->proto);
            obj(c->root);
            val(c->env);
            obj(c->klass);
            vals(c->defaults, c->ndefaults);
            for (uint32_t i = 0; i < c->nup; i++) obj(c->up[i]);
            break;
        }
        case vt::native: {
            auto* n = static_cast<native_obj*>(o);
            obj(n->name);
            val(n->env);
            vals(n->free, n->nfree);
            break;
        }
        case vt::generator: {
            auto* gen = static_cast<generator_obj*>(o);
            obj(gen->closure);
            vals(gen->stack);
            for (upval_obj* u = gen->open; u != nullptr; u = u->next) obj(u);
            break;
        }
        case vt::userdata:
            obj(static_cast<userdata_obj*>(o)->delegate);
            break;
        case vt::thread:
            machine(static_cast<thread_obj*>(o)->thread);
            break;
        case vt::klass: {
            auto* k = static_cast<class_obj*>(o);
            obj(k->base);
            obj(k->members);
            vals(k->fields);
            vals(k->methods);
            vals(k->field_attrs);
            vals(k->method_attrs);
            val(k->attrs);
            vals(k->meta, mm_count);
            val(k->constructor);
            break;
        }
        case vt::instance: {
            auto* in = static_cast<instance_obj*>(o);
            obj(in->klass);
            vals(in->fields, in->nfields);
            break;
        }
        case vt::weakref:
            break; // the target is not kept alive
        case vt::proto: {
            auto* p = static_cast<proto_obj*>(o);
            vals(p->constants);
            for (proto_obj* q : p->protos) obj(q);
            obj(p->name);
            obj(p->source);
            for (const local_info& l : p->locals) obj(l.name);
            for (const upval_desc& u : p->upvals) obj(u.name);
            break;
        }
        case vt::upval:
            val(*static_cast<upval_obj*>(o)->where);
            break;
        default:
            break;
        }
    }

    void drain()
    {
        while (!gray.empty()) {
            gc_object* o = gray.back();
            gray.pop_back();
            children(o);
        }
    }
};

void mark_roots(shared_state* g, marker& m)
{
    m.obj(g->root);
    m.obj(g->registry);
    m.obj(g->consts);
    m.val(g->error_handler);
    m.val(g->debug_hook);
    for (table_obj* t : g->defaults) m.obj(t);
    for (string_obj* s : g->mm_names) m.obj(s);
    m.obj(g->str_constructor);
    m.obj(g->str_parent);
    m.obj(g->str_nomem);
    m.obj(g->str_interrupted);
    m.obj(g->str_internal);
    m.machine(g->main);
    for (vm* t : g->running) m.machine(t);
}

} // namespace

size_t gc_collect(vm* v)
{
    shared_state* g = v->g;
    if (g->gc_running) return 0;
    g->gc_running = true;
    marker m;
    mark_roots(g, m);
    m.drain();
    // Before anything is freed: weak references to dying objects let go, and
    // dying threads close their upvalues that live closures still use.
    for (gc_object* o = g->objects; o != nullptr; o = o->gc_next) {
        if (o->kind == vt::weakref && o->marked) {
            auto* w = static_cast<weakref_obj*>(o);
            if (is_collectable(w->target.type) && !w->target.o->marked) w->target = value();
        } else if (o->kind == vt::thread && !o->marked) {
            vm* t = static_cast<thread_obj*>(o)->thread;
            close_upvals(t, t->stack);
        } else if (o->kind == vt::generator && !o->marked) {
            for (upval_obj* u = static_cast<generator_obj*>(o)->open; u != nullptr; u = u->next) {
                u->closed = *u->where;
                u->where = &u->closed;
            }
        }
    }
    size_t freed = 0;
    gc_object** link = &g->objects;
    while (gc_object* o = *link) {
        if (o->marked) {
            o->marked = 0;
            link = &o->gc_next;
            continue;
        }
        *link = o->gc_next;
        if (o->kind == vt::string) str_remove(g, static_cast<string_obj*>(o));
        object_free(g, o);
        freed++;
    }
    size_t next = g->used * 2;
    if (next < g->used + (1u << 18)) next = g->used + (1u << 18);
    if (g->limit != 0 && g->limit > g->used) {
        size_t cap = g->used + (g->limit - g->used) / 2;
        if (next > cap) next = cap;
    }
    g->gc_threshold = next;
    g->gc_running = false;
    return freed;
}

} // namespace engine::core
