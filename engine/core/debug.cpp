// Call stack inspection and the classic error report: the message, the
// call stack innermost first, then the locals of the innermost frames.

#include <cstdio>

#include "engine/core/vm.h"

namespace engine::core {
namespace {

constexpr size_t report_local_frames = 9;

std::string local_form(const value& x)
{
    char buf[64];
    switch (x.type) {
    case vt::null:
        return "NULL";
    case vt::integer:
        std::snprintf(buf, sizeof buf, "%d", x.i);
        return buf;
    case vt::real:
        std::snprintf(buf, sizeof buf, "%.14g", static_cast<double>(x.f));
        return buf;
    case vt::boolean:
        return x.b ? "true" : "false";
    case vt::string:
        return "\"" + std::string(x.s->data, x.s->len) + "\"";
    case vt::table:
        return "TABLE";
    case vt::array:
        return "ARRAY";
    case vt::closure:
        return "CLOSURE";
    case vt::native:
        return "NATIVECLOSURE";
    case vt::generator:
        return "GENERATOR";
    case vt::thread:
        return "THREAD";
    case vt::klass:
        return "CLASS";
    case vt::instance:
        return "INSTANCE";
    case vt::weakref:
        return "WEAKREF";
    case vt::userdata:
        return "USERDATA";
    case vt::userpointer:
        return "USERPOINTER";
    default:
        return "?";
    }
}

} // namespace

size_t frame_limit(vm* v, size_t i)
{
    if (i + 1 < v->frames.size()) return v->frames[i + 1].base > 0 ? v->frames[i + 1].base - 1 : 0;
    return static_cast<size_t>(v->top - v->stack);
}

void print_text(vm* v, print_fn fn, const std::string& s)
{
    if (fn != nullptr) fn(v, s.c_str());
}

int frame_line(const frame& f)
{
    if (f.cl == nullptr) return -1;
    const proto_obj* p = f.cl->proto;
    if (p->lines.empty()) return p->line;
    long at = f.pc - p->code.data() - 1;
    if (at < 0) at = 0;
    if (static_cast<size_t>(at) >= p->lines.size()) at = static_cast<long>(p->lines.size() - 1);
    return p->lines[static_cast<size_t>(at)];
}

std::string frame_name(const frame& f)
{
    string_obj* n = f.cl != nullptr ? f.cl->proto->name : f.nat->name;
    return n != nullptr ? std::string(n->data, n->len) : "unknown";
}

void print_error_report(vm* v, const value& err, size_t skip_frames)
{
    print_fn out = v->g->error_print;
    if (out == nullptr) return;
    std::string msg = err.type == vt::string ? std::string(err.s->data, err.s->len) : "unknown";
    print_text(v, out, "\n");
    print_text(v, out, "AN ERROR HAS OCCURRED [" + msg + "]\n");
    print_text(v, out, "\n");
    print_text(v, out, "CALLSTACK\n");
    size_t n = v->frames.size() > skip_frames ? v->frames.size() - skip_frames : 0;
    for (size_t i = n; i-- > 0;) {
        const frame& f = v->frames[i];
        std::string src = f.cl != nullptr && f.cl->proto->source != nullptr
                              ? std::string(f.cl->proto->source->data, f.cl->proto->source->len)
                              : "NATIVE";
        print_text(v, out,
                   "*FUNCTION [" + frame_name(f) + "()] " + src + " line [" + std::to_string(frame_line(f)) +
                       "]\n");
    }
    print_text(v, out, "\n");
    print_text(v, out, "LOCALS\n");
    size_t shown = 0;
    for (size_t i = n; i-- > 0 && shown < report_local_frames; shown++) {
        const frame& f = v->frames[i];
        if (f.cl == nullptr) continue;
        const proto_obj* p = f.cl->proto;
        uint32_t at = static_cast<uint32_t>(f.pc - p->code.data());
        at = at > 0 ? at - 1 : 0;
        size_t live = frame_limit(v, i);
        for (size_t j = p->locals.size(); j-- > 0;) {
            const local_info& l = p->locals[j];
            if (l.start > at || at >= l.end || l.name == nullptr || l.name->data[0] == '@') continue;
            if (f.base + l.slot >= live) continue;
            const value& x = v->stack[f.base + l.slot];
            print_text(v, out, "[" + std::string(l.name->data, l.name->len) + "] " + local_form(x) + "\n");
        }
    }
}

} // namespace engine::core
