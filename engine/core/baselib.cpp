// The base library every VM has: print, assert, array, type, the root and
// constant tables, compilestring, threads, error handler and debug hooks,
// stack inspection, the collector, and the version globals.

#include <cstdarg>
#include <cstdio>

#include "engine/core/native.h"

namespace engine::core {

void native_fail(vm* v, const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (!v->frames.empty() && v->frames.back().nat != nullptr) {
        v->top = v->stack + v->frames.back().base;
        v->frames.pop_back();
    }
    raise(v, value::make_obj(str_new(v, buf)));
}

void add_natives(vm* v, table_obj* t, const native_entry* entries)
{
    for (const native_entry* e = entries; e->name != nullptr; e++) {
        native_obj* n = native_new(v, e->fn, 0);
        stack_check(v, 1);
        *v->top++ = value::make_obj(n);
        set_native_info(v, -1, e->name, e->count, e->mask);
        v->top--;
        table_set(v, t, value::make_obj(str_new(v, e->name)), value::make_obj(n));
    }
}

namespace {

int base_print(vm* v)
{
    string_obj* s = to_string(v, args(v)[1]);
    print_text(v, v->g->print, std::string(s->data, s->len));
    return 0;
}

int base_error(vm* v)
{
    string_obj* s = to_string(v, args(v)[1]);
    print_text(v, v->g->error_print, std::string(s->data, s->len));
    return 0;
}

int base_assert(vm* v)
{
    if (truth(args(v)[1])) return 0;
    if (nargs(v) > 2) {
        value m = args(v)[2];
        v->top = args(v);
        v->frames.pop_back();
        raise(v, m.type == vt::string ? m : value::make_obj(to_string(v, m)));
    }
    native_fail(v, "assertion failed");
}

int base_array(vm* v)
{
    integer n = 0;
    value a1 = args(v)[1];
    n = a1.type == vt::integer ? a1.i : real_to_int(a1.f);
    if (n < 0) native_fail(v, "negative size");
    array_obj* a = array_new(v, 0);
    value fill = arg(v, 2);
    array_resize(v, a, static_cast<uint32_t>(n), fill);
    return ret_obj(v, a);
}

int base_type(vm* v)
{
    return ret_obj(v, str_new(v, type_name(args(v)[1].type)));
}

int base_callee(vm* v)
{
    if (v->frames.size() < 2) native_fail(v, "no closure in the calling stack");
    const frame& f = v->frames[v->frames.size() - 2];
    if (f.cl == nullptr) return ret_obj(v, f.nat);
    return ret_obj(v, f.cl);
}

int base_getroottable(vm* v)
{
    return ret_obj(v, v->g->root);
}
int base_getconsttable(vm* v)
{
    return ret_obj(v, v->g->consts);
}

int base_setroottable(vm* v)
{
    value t = args(v)[1];
    value old = value::make_obj(v->g->root);
    v->g->root = t.t;
    return ret(v, old);
}

int base_setconsttable(vm* v)
{
    value t = args(v)[1];
    value old = value::make_obj(v->g->consts);
    v->g->consts = t.t;
    return ret(v, old);
}

int base_compilestring(vm* v)
{
    value src = args(v)[1];
    std::string name = nargs(v) > 2 && args(v)[2].type == vt::string
                           ? std::string(args(v)[2].s->data, args(v)[2].s->len)
                           : "unnamedbuffer";
    compile_result r = compile_source(v, src.s->data, src.s->len, name.c_str());
    if (r.proto == nullptr) native_fail(v, "%s", r.message.c_str());
    return ret_obj(v, closure_new(v, r.proto, v->g->root));
}

int base_newthread(vm* v)
{
    value f = args(v)[1];
    thread_obj* th = thread_new(v);
    th->thread->thread_fn = f;
    th->thread->stack[0] = f;
    th->thread->top = th->thread->stack + 1;
    return ret_obj(v, th);
}

int base_suspend(vm* v)
{
    v->suspend_result = nargs(v) > 1 ? args(v)[1] : value::make_obj(v->g->root);
    return native_suspend;
}

int base_seterrorhandler(vm* v)
{
    v->g->error_handler = args(v)[1];
    return 0;
}

int base_setdebughook(vm* v)
{
    v->g->debug_hook = args(v)[1];
    return 0;
}

int base_enabledebuginfo(vm* v)
{
    v->g->debug_info = truth(args(v)[1]);
    return 0;
}

int base_collectgarbage(vm* v)
{
    return ret(v, value::make_int(static_cast<integer>(gc_collect(v))));
}
int base_dummy(vm*)
{
    return 0;
}

} // namespace

// The table getstackinfos() returns for a frame, or null.
value stack_infos(vm* v, size_t level)
{
    if (level >= v->frames.size()) return value();
    const frame& f = v->frames[v->frames.size() - 1 - level];
    table_obj* t = table_new(v);
    value tv = value::make_obj(t);
    stack_check(v, 1);
    *v->top++ = tv;
    auto put = [&](const char* k, const value& x) { table_set(v, t, value::make_obj(str_new(v, k)), x); };
    put("func", value::make_obj(str_new(v, frame_name(f))));
    if (f.cl != nullptr) {
        const proto_obj* p = f.cl->proto;
        put("src", p->source != nullptr ? value::make_obj(p->source) : value());
        put("line", value::make_int(frame_line(f)));
        table_obj* locals = table_new(v);
        put("locals", value::make_obj(locals));
        uint32_t at = static_cast<uint32_t>(f.pc - p->code.data());
        at = at > 0 ? at - 1 : 0;
        size_t live = frame_limit(v, v->frames.size() - 1 - level);
        for (const local_info& l : p->locals) {
            if (l.start > at || at >= l.end || l.name->data[0] == '@' || f.base + l.slot >= live) continue;
            table_set(v, locals, value::make_obj(l.name), v->stack[f.base + l.slot]);
        }
    } else {
        put("src", value::make_obj(str_new(v, "NATIVE")));
        put("line", value::make_int(-1));
    }
    v->top--;
    return tv;
}

namespace {

int base_getstackinfos(vm* v)
{
    value l = args(v)[1];
    integer level = l.type == vt::integer ? l.i : real_to_int(l.f);
    if (level < 0) native_fail(v, "invalid stack level");
    return ret(v, stack_infos(v, static_cast<size_t>(level)));
}

const native_entry base_natives[] = {
    {"print", base_print, 2, nullptr},
    {"error", base_error, 2, nullptr},
    {"assert", base_assert, -2, nullptr},
    {"array", base_array, -2, ".n"},
    {"type", base_type, 2, nullptr},
    {"callee", base_callee, 1, nullptr},
    {"getroottable", base_getroottable, 1, nullptr},
    {"setroottable", base_setroottable, 2, ".t"},
    {"getconsttable", base_getconsttable, 1, nullptr},
    {"setconsttable", base_setconsttable, 2, ".t"},
    {"compilestring", base_compilestring, -2, ".ss"},
    {"newthread", base_newthread, 2, ".c"},
    {"suspend", base_suspend, -1, nullptr},
    {"seterrorhandler", base_seterrorhandler, 2, ".c|o"},
    {"setdebughook", base_setdebughook, 2, ".c|o"},
    {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
    {"getstackinfos", base_getstackinfos, 2, ".n"},
    {"collectgarbage", base_collectgarbage, 1, nullptr},
    {"resurrectunreachable", base_dummy, 1, nullptr},
    {"dummy", base_dummy, -1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

void register_base(vm* v)
{
    shared_state* g = v->g;
    add_natives(v, g->root, base_natives);
    auto put = [&](const char* k, const value& x) {
        table_set(v, g->root, value::make_obj(str_new(v, k)), x);
    };
    put("_version_", value::make_obj(str_new(v, version())));
    put("_versionnumber_", value::make_int(version_number()));
    put("_charsize_", value::make_int(1));
    put("_intsize_", value::make_int(4));
    put("_floatsize_", value::make_int(4));
}

int standard_error_handler(vm* v)
{
    value err = nargs(v) > 1 ? args(v)[1] : value();
    print_error_report(v, err, 1);
    return 0;
}

} // namespace engine::core
