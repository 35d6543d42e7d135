// The default methods of every type: what `x.name` finds when the value
// itself has no such slot.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/native.h"

namespace engine::core {

value stack_infos(vm* v, size_t level);

namespace {

value self(vm* v)
{
    return args(v)[0];
}

integer int_arg(vm* v, int i)
{
    value x = arg(v, i);
    return x.type == vt::integer ? x.i : x.type == vt::real ? real_to_int(x.f) : 0;
}

// ---- shared by every type

int any_tostring(vm* v)
{
    return ret_obj(v, to_string(v, self(v)));
}

int any_weakref(vm* v)
{
    value x = self(v);
    if (!x.is_object()) return ret(v, x);
    return ret_obj(v, weakref_new(v, x));
}

// ---- numbers and bools

int num_tointeger(vm* v)
{
    value x = self(v);
    if (x.type == vt::real) return ret(v, value::make_int(real_to_int(x.f)));
    if (x.type == vt::boolean) return ret(v, value::make_int(x.b ? 1 : 0));
    return ret(v, x);
}

int num_tofloat(vm* v)
{
    value x = self(v);
    if (x.type == vt::integer) return ret(v, value::make_real(static_cast<real>(x.i)));
    if (x.type == vt::boolean) return ret(v, value::make_real(x.b ? 1.0f : 0.0f));
    return ret(v, x);
}

int num_tochar(vm* v)
{
    value x = self(v);
    integer n = x.type == vt::integer ? x.i : x.type == vt::real ? real_to_int(x.f) : x.b;
    char c = static_cast<char>(n & 0xFF);
    return ret_obj(v, str_new(v, &c, 1));
}

// ---- strings

int str_len(vm* v)
{
    return ret(v, value::make_int(static_cast<integer>(self(v).s->len)));
}

// An integer beyond the integer range becomes its nearest end.
integer saturate(long long n)
{
    if (n > std::numeric_limits<integer>::max()) return std::numeric_limits<integer>::max();
    if (n < std::numeric_limits<integer>::min()) return std::numeric_limits<integer>::min();
    return static_cast<integer>(n);
}

// The decimal number at the start of a string (after white space), as
// tointeger() and tofloat() read it: digits with an optional sign, point
// and exponent. Only these forms count - no hex, "inf" or "nan", which the
// C library would take - and the text after the number is ignored. A
// number without point or exponent is an integer (saturated); returns
// false when there is no digit.
bool scan_number(const char* p, value* out)
{
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    const char* start = p;
    if (*p == '+' || *p == '-') p++;
    auto digits = [&p] {
        const char* at = p;
        while (std::isdigit(static_cast<unsigned char>(*p))) p++;
        return p - at;
    };
    bool is_real = false;
    long count = digits();
    if (*p == '.') {
        p++;
        count += digits();
        is_real = true;
    }
    if (count == 0) return false;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') e++;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            p = e;
            digits();
            is_real = true;
        }
    }
    std::string text(start, p);
    if (is_real)
        *out = value::make_real(static_cast<real>(std::strtod(text.c_str(), nullptr)));
    else
        *out = value::make_int(saturate(std::strtoll(text.c_str(), nullptr, 10)));
    return true;
}

int str_tointeger(vm* v)
{
    string_obj* s = self(v).s;
    int base = nargs(v) > 1 ? int_arg(v, 1) : 10;
    if (base < 2 || base > 36) native_fail(v, "invalid base");
    value n;
    if (base == 10) {
        if (!scan_number(s->data, &n)) native_fail(v, "cannot convert the string");
        return ret(v, n.type == vt::real ? value::make_int(real_to_int(n.f)) : n);
    }
    const char* p = s->data;
    char* end = nullptr;
    long long i = std::strtoll(p, &end, base);
    if (end == p) native_fail(v, "cannot convert the string");
    return ret(v, value::make_int(saturate(i)));
}

int str_tofloat(vm* v)
{
    value n;
    if (!scan_number(self(v).s->data, &n)) native_fail(v, "cannot convert the string");
    return ret(v, n.type == vt::integer ? value::make_real(static_cast<real>(n.i)) : n);
}

// Resolves slice bounds against a length; negative counts from the end.
// Without a start the whole length is meant.
void slice_bounds(vm* v, int64_t len, int64_t* start, int64_t* end)
{
    int64_t s = nargs(v) > 1 ? int_arg(v, 1) : 0;
    int64_t e = nargs(v) > 2 && !arg(v, 2).is_null() ? int_arg(v, 2) : len;
    if (s < 0) s += len;
    if (e < 0) e += len;
    if (s > e) native_fail(v, "wrong indexes");
    if (s < 0 || e > len) native_fail(v, "slice out of range");
    *start = s;
    *end = e;
}

int str_slice(vm* v)
{
    string_obj* s = self(v).s;
    int64_t a, b;
    slice_bounds(v, s->len, &a, &b);
    return ret_obj(v, str_new(v, s->data + a, static_cast<size_t>(b - a)));
}

int str_find(vm* v)
{
    string_obj* s = self(v).s;
    string_obj* sub = args(v)[1].s;
    // A start at or past the end finds nothing, not even "".
    integer from = nargs(v) > 2 ? int_arg(v, 2) : 0;
    if (from < 0 || static_cast<uint32_t>(from) >= s->len) return ret(v, value());
    const void* at = memmem(s->data + from, s->len - static_cast<uint32_t>(from), sub->data, sub->len);
    if (at == nullptr) return ret(v, value());
    return ret(v, value::make_int(static_cast<integer>(static_cast<const char*>(at) - s->data)));
}

// toupper([start[, end]]) / tolower: only the bytes in the range (as slice
// takes it) change case.
int str_case(vm* v, bool upper)
{
    string_obj* s = self(v).s;
    int64_t a = 0, b = s->len;
    if (nargs(v) > 1) slice_bounds(v, s->len, &a, &b);
    std::string r(s->data, s->len);
    for (int64_t i = a; i < b; i++) {
        auto c = static_cast<unsigned char>(r[static_cast<size_t>(i)]);
        r[static_cast<size_t>(i)] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    }
    return ret_obj(v, str_new(v, r));
}
int str_tolower(vm* v)
{
    return str_case(v, false);
}
int str_toupper(vm* v)
{
    return str_case(v, true);
}

// ---- tables

int tab_len(vm* v)
{
    return ret(v, value::make_int(static_cast<integer>(self(v).t->count)));
}

int tab_rawget(vm* v)
{
    value out;
    if (!get(v, self(v), args(v)[1], &out, true)) native_fail(v, "the index doesn't exist");
    return ret(v, out);
}

int tab_rawset(vm* v)
{
    value obj = self(v), key = args(v)[1], val = args(v)[2];
    if (obj.type == vt::table) {
        if (key.is_null()) native_fail(v, "null cannot be used as index");
        table_set(v, obj.t, key, val);
    } else {
        set(v, obj, key, val, true);
    }
    return ret(v, obj);
}

int tab_rawdelete(vm* v)
{
    value old;
    table_remove(self(v).t, args(v)[1], &old);
    return ret(v, old);
}

int tab_rawin(vm* v)
{
    return ret(v, value::make_bool(raw_in(v, self(v), args(v)[1])));
}

int tab_clear(vm* v)
{
    table_clear(v, self(v).t);
    return ret(v, self(v));
}

int tab_setdelegate(vm* v)
{
    value d = args(v)[1];
    if (!set_delegate(v, self(v).t, d.is_null() ? nullptr : d.t)) native_fail(v, "delegate cycle");
    return ret(v, self(v));
}

int tab_getdelegate(vm* v)
{
    table_obj* d = self(v).t->delegate;
    return ret(v, d != nullptr ? value::make_obj(d) : value());
}

int tab_keys_values(vm* v, bool keys)
{
    table_obj* t = self(v).t;
    array_obj* a = array_new(v, 0);
    ret_obj(v, a);
    array_reserve(v, a, t->count);
    for (int i = table_next(t, 0); i >= 0; i = table_next(t, i + 1))
        array_push(v, a, keys ? t->nodes[i].key : t->nodes[i].val);
    return 1;
}
int tab_keys(vm* v)
{
    return tab_keys_values(v, true);
}
int tab_values(vm* v)
{
    return tab_keys_values(v, false);
}

// map and filter call script code: the result lives on the stack meanwhile,
// and the table is walked by position so a changed table cannot trip it.
int tab_map_filter(vm* v, bool filter)
{
    value t = self(v), f = args(v)[1];
    table_obj* r = table_new(v);
    ret_obj(v, r);
    for (int i = table_next(t.t, 0); i >= 0 && static_cast<uint32_t>(i) < t.t->capacity;
         i = table_next(t.t, i + 1)) {
        value kv[2] = {t.t->nodes[i].key, t.t->nodes[i].val};
        value res = call_function(v, f, t, filter ? kv : kv + 1, filter ? 2 : 1);
        if (!filter)
            table_set(v, r, kv[0], res);
        else if (truth(res))
            table_set(v, r, kv[0], kv[1]);
    }
    return 1;
}
int tab_map(vm* v)
{
    return tab_map_filter(v, false);
}
int tab_filter(vm* v)
{
    return tab_map_filter(v, true);
}

// ---- arrays

array_obj* self_array(vm* v)
{
    return self(v).a;
}

int arr_len(vm* v)
{
    return ret(v, value::make_int(static_cast<integer>(self_array(v)->size)));
}

int arr_append(vm* v)
{
    array_push(v, self_array(v), args(v)[1]);
    return ret(v, self(v));
}

int arr_extend(vm* v)
{
    array_obj* a = self_array(v);
    array_obj* b = args(v)[1].a;
    uint32_t n = b->size;
    array_reserve(v, a, a->size + n);
    for (uint32_t i = 0; i < n; i++) a->data[a->size + i] = b->data[i];
    a->size += n;
    return ret(v, self(v));
}

int arr_pop(vm* v)
{
    array_obj* a = self_array(v);
    if (a->size == 0) native_fail(v, "empty array");
    return ret(v, a->data[--a->size]);
}

int arr_top(vm* v)
{
    array_obj* a = self_array(v);
    if (a->size == 0) native_fail(v, "top() on a empty array");
    return ret(v, a->data[a->size - 1]);
}

int arr_insert(vm* v)
{
    array_obj* a = self_array(v);
    integer i = int_arg(v, 1);
    if (i < 0 || static_cast<uint32_t>(i) > a->size) native_fail(v, "index out of range");
    array_insert(v, a, static_cast<uint32_t>(i), args(v)[2]);
    return ret(v, self(v));
}

int arr_remove(vm* v)
{
    array_obj* a = self_array(v);
    integer i = int_arg(v, 1);
    if (i < 0 || static_cast<uint32_t>(i) >= a->size) native_fail(v, "idx out of range");
    value old = a->data[i];
    array_erase(a, static_cast<uint32_t>(i));
    return ret(v, old);
}

int arr_resize(vm* v)
{
    integer n = int_arg(v, 1);
    if (n < 0) native_fail(v, "negative size");
    array_resize(v, self_array(v), static_cast<uint32_t>(n), arg(v, 2));
    return ret(v, self(v));
}

int arr_reverse(vm* v)
{
    array_obj* a = self_array(v);
    for (uint32_t i = 0, j = a->size; i + 1 < j; i++, j--) std::swap(a->data[i], a->data[j - 1]);
    return ret(v, self(v));
}

int arr_clear(vm* v)
{
    self_array(v)->size = 0;
    return ret(v, self(v));
}

int arr_slice(vm* v)
{
    array_obj* a = self_array(v);
    int64_t s, e;
    slice_bounds(v, a->size, &s, &e);
    array_obj* r = array_new(v, 0);
    ret_obj(v, r);
    a = self_array(v);
    array_reserve(v, r, static_cast<uint32_t>(e - s));
    for (int64_t i = s; i < e; i++) r->data[i - s] = a->data[i];
    r->size = static_cast<uint32_t>(e - s);
    return 1;
}

int arr_find(vm* v)
{
    array_obj* a = self_array(v);
    value x = args(v)[1];
    for (uint32_t i = 0; i < a->size; i++) {
        if (equal(a->data[i], x)) return ret(v, value::make_int(static_cast<integer>(i)));
    }
    return ret(v, value());
}

// How many of (value, index, array) map and apply pass: as many as a
// script function names (one to three); a native or a function taking
// only vargv gets the value alone.
int element_arity(const value& f)
{
    if (f.type != vt::closure) return 1;
    int named = static_cast<int>(f.c->proto->params) - 1;
    return named < 1 ? 1 : named > 3 ? 3 : named;
}

int arr_map(vm* v)
{
    value f = args(v)[1];
    int arity = element_arity(f);
    array_obj* r = array_new(v, 0);
    ret_obj(v, r);
    for (uint32_t i = 0; i < self_array(v)->size; i++) {
        value xia[3] = {self_array(v)->data[i], value::make_int(static_cast<integer>(i)), self(v)};
        array_push(v, r, call_function(v, f, self(v), xia, arity));
    }
    return 1;
}

int arr_apply(vm* v)
{
    value f = args(v)[1];
    int arity = element_arity(f);
    for (uint32_t i = 0; i < self_array(v)->size; i++) {
        value xia[3] = {self_array(v)->data[i], value::make_int(static_cast<integer>(i)), self(v)};
        value y = call_function(v, f, self(v), xia, arity);
        if (i < self_array(v)->size) self_array(v)->data[i] = y;
    }
    return ret(v, self(v));
}

int arr_filter(vm* v)
{
    value f = args(v)[1];
    array_obj* r = array_new(v, 0);
    ret_obj(v, r);
    for (uint32_t i = 0; i < self_array(v)->size; i++) {
        value kv[2] = {value::make_int(static_cast<integer>(i)), self_array(v)->data[i]};
        if (truth(call_function(v, f, self(v), kv, 2))) array_push(v, r, kv[1]);
    }
    return 1;
}

// reduce(f[, initial]): without an initial value the first element starts
// the fold, and an empty array gives null.
int arr_reduce(vm* v)
{
    value f = args(v)[1];
    bool seeded = nargs(v) > 2;
    if (self_array(v)->size == 0) return ret(v, seeded ? arg(v, 2) : value());
    value acc = seeded ? arg(v, 2) : self_array(v)->data[0];
    for (uint32_t i = seeded ? 0 : 1; i < self_array(v)->size; i++) {
        stack_check(v, 1);
        *v->top++ = acc; // keep the running value alive
        value xy[2] = {acc, self_array(v)->data[i]};
        acc = call_function(v, f, self(v), xy, 2);
        v->top--;
    }
    return ret(v, acc);
}

// Sorting: a merge sort, which stays in bounds whatever the comparator
// answers. Both buffers are arrays on the stack, so the values stay alive
// while the comparator runs.
int sort_compare(vm* v, const value& f, const value& a, const value& b)
{
    if (f.is_null()) return compare(v, a, b);
    value ab[2] = {a, b};
    value r = call_function(v, f, value::make_obj(v->g->root), ab, 2);
    if (r.type == vt::integer) return r.i < 0 ? -1 : r.i > 0 ? 1 : 0;
    if (r.type == vt::real) return r.f < 0 ? -1 : r.f > 0 ? 1 : 0;
    if (r.type == vt::boolean) return r.b ? 1 : 0;
    raise_msg(v, "numeric value expected as return value of the compare function");
}

int arr_sort(vm* v)
{
    value f = arg(v, 1);
    array_obj* a = self_array(v);
    uint32_t n = a->size;
    array_obj* src = array_new(v, 0);
    ret_obj(v, src);
    array_obj* tmp = array_new(v, 0);
    ret_obj(v, tmp);
    a = self_array(v);
    array_resize(v, src, n, value());
    array_resize(v, tmp, n, value());
    for (uint32_t i = 0; i < n; i++) src->data[i] = a->data[i];
    for (uint32_t width = 1; width < n; width *= 2) {
        for (uint32_t lo = 0; lo < n; lo += 2 * width) {
            uint32_t mid = lo + width < n ? lo + width : n;
            uint32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            uint32_t i = lo, j = mid, o = lo;
            while (i < mid && j < hi) {
                value x = src->data[i], y = src->data[j];
                // only "greater than" is asked, so a comparator answering a
                // bool (true as 1, false as 0) sorts too; ties keep their order
                if (sort_compare(v, f, x, y) > 0)
                    tmp->data[o++] = y, j++;
                else
                    tmp->data[o++] = x, i++;
            }
            while (i < mid) tmp->data[o++] = src->data[i++];
            while (j < hi) tmp->data[o++] = src->data[j++];
        }
        std::swap(src->data, tmp->data);
    }
    a = self_array(v);
    array_resize(v, a, n, value());
    for (uint32_t i = 0; i < n; i++) a->data[i] = src->data[i];
    return ret(v, self(v));
}

// ---- functions

int fn_call(vm* v)
{
    int n = nargs(v);
    if (n < 2) native_fail(v, "wrong number of parameters");
    value* a = args(v);
    std::vector<value> rest(a + 2, a + n);
    return ret(v, call_function(v, a[0], a[1], rest.data(), static_cast<int>(rest.size())));
}

int pcall_with(vm* v, const value& f, const value& self_value, std::vector<value>& rest)
{
    value r;
    status st = protect(
        v, false, [&] { r = call_function(v, f, self_value, rest.data(), static_cast<int>(rest.size())); });
    if (st != status::ok) { // passed on, but not reported here
        value err = v->error;
        v->top = args(v);
        v->frames.pop_back();
        raise(v, err, st);
    }
    return ret(v, r);
}

int fn_pcall(vm* v)
{
    int n = nargs(v);
    if (n < 2) native_fail(v, "wrong number of parameters");
    value* a = args(v);
    value f = a[0], s = a[1];
    std::vector<value> rest(a + 2, a + n);
    return pcall_with(v, f, s, rest);
}

int fn_acall(vm* v, bool protect_it)
{
    value f = self(v);
    array_obj* arr = args(v)[1].a;
    if (arr->size < 1) native_fail(v, "wrong number of parameters");
    value s = arr->data[0];
    std::vector<value> rest(arr->data + 1, arr->data + arr->size);
    if (protect_it) return pcall_with(v, f, s, rest);
    return ret(v, call_function(v, f, s, rest.data(), static_cast<int>(rest.size())));
}
int fn_acall(vm* v)
{
    return fn_acall(v, false);
}
int fn_pacall(vm* v)
{
    return fn_acall(v, true);
}

int fn_bindenv(vm* v)
{
    value f = self(v), env = args(v)[1];
    if (f.type == vt::closure) {
        closure_obj* c = closure_new(v, f.c->proto, f.c->root);
        f = self(v);
        for (uint32_t i = 0; i < c->nup; i++) c->up[i] = f.c->up[i];
        for (uint32_t i = 0; i < c->ndefaults; i++) c->defaults[i] = f.c->defaults[i];
        c->klass = f.c->klass;
        c->env = env;
        return ret_obj(v, c);
    }
    native_obj* n = native_new(v, f.n->fn, f.n->nfree);
    f = self(v);
    for (uint32_t i = 0; i < n->nfree; i++) n->free[i] = f.n->free[i];
    n->name = f.n->name;
    n->count = f.n->count;
    if (f.n->nmask > 0) {
        n->masks = static_cast<uint32_t*>(mem_alloc(v->g, f.n->nmask * sizeof(uint32_t)));
        std::memcpy(n->masks, f.n->masks, f.n->nmask * sizeof(uint32_t));
        n->nmask = f.n->nmask;
    }
    n->env = env;
    return ret_obj(v, n);
}

int fn_getinfos(vm* v)
{
    value f = self(v);
    table_obj* t = table_new(v);
    ret_obj(v, t);
    auto put = [&](const char* k, const value& x) { table_set(v, t, value::make_obj(str_new(v, k)), x); };
    if (f.type == vt::closure) {
        proto_obj* p = f.c->proto;
        put("native", value::make_bool(false));
        put("name", p->name != nullptr ? value::make_obj(p->name) : value());
        put("src", p->source != nullptr ? value::make_obj(p->source) : value());
        array_obj* params = array_new(v, 0);
        put("parameters", value::make_obj(params));
        for (uint32_t i = 0; i < p->params + p->varargs && i < p->locals.size(); i++)
            array_push(v, params, value::make_obj(i < p->params ? p->locals[i].name : str_new(v, "...")));
        array_obj* defs = array_new(v, 0);
        put("defparams", value::make_obj(defs));
        for (uint32_t i = 0; i < f.c->ndefaults; i++) array_push(v, defs, f.c->defaults[i]);
        put("varargs", value::make_int(p->varargs ? 1 : 0));
    } else {
        put("native", value::make_bool(true));
        put("name", f.n->name != nullptr ? value::make_obj(f.n->name) : value());
        put("paramscheck", value::make_int(f.n->count));
        array_obj* types = array_new(v, 0);
        put("typecheck", value::make_obj(types));
        for (uint32_t i = 0; i < f.n->nmask; i++)
            array_push(v, types, value::make_int(static_cast<integer>(f.n->masks[i])));
    }
    return 1;
}

int fn_getroot(vm* v)
{
    value f = self(v);
    return ret_obj(v, f.type == vt::closure ? f.c->root : v->g->root);
}

int fn_setroot(vm* v)
{
    value f = self(v);
    if (f.type == vt::closure) f.c->root = args(v)[1].t;
    return 0;
}

// ---- classes and instances

int cls_getattributes(vm* v)
{
    class_obj* k = self(v).k;
    value key = arg(v, 1);
    if (key.is_null()) return ret(v, k->attrs);
    value* m = table_find(k->members, key);
    if (m == nullptr) native_fail(v, "wrong index");
    uint32_t i = static_cast<uint32_t>(m->i) >> 2;
    return ret(v, (m->i & 3) == member_field ? k->field_attrs[i] : k->method_attrs[i]);
}

int cls_setattributes(vm* v)
{
    class_obj* k = self(v).k;
    value key = arg(v, 1), val = arg(v, 2);
    value old;
    if (key.is_null()) {
        old = k->attrs;
        k->attrs = val;
        return ret(v, old);
    }
    value* m = table_find(k->members, key);
    if (m == nullptr) native_fail(v, "wrong index");
    uint32_t i = static_cast<uint32_t>(m->i) >> 2;
    value& slot = (m->i & 3) == member_field ? k->field_attrs[i] : k->method_attrs[i];
    old = slot;
    slot = val;
    return ret(v, old);
}

int cls_instance(vm* v)
{
    return ret_obj(v, instance_new(v, self(v).k));
}

int cls_getbase(vm* v)
{
    class_obj* b = self(v).k->base;
    return ret(v, b != nullptr ? value::make_obj(b) : value());
}

int cls_newmember(vm* v)
{
    class_obj* k = self(v).k;
    if (k->locked) native_fail(v, "trying to modify a class that has already been instantiated");
    value key = arg(v, 1);
    if (key.is_null()) native_fail(v, "null cannot be used as index");
    class_add_member(v, k, key, arg(v, 2), truth(arg(v, 4)), arg(v, 3));
    return 0;
}

int inst_getclass(vm* v)
{
    return ret_obj(v, self(v).in->klass);
}

int obj_rawget(vm* v)
{
    value out;
    if (!get(v, self(v), args(v)[1], &out, true)) native_fail(v, "the index doesn't exist");
    return ret(v, out);
}

int obj_rawset(vm* v)
{
    value obj = self(v), key = args(v)[1], val = args(v)[2];
    if (obj.type == vt::klass && table_find(obj.k->members, key) == nullptr) {
        if (obj.k->locked) native_fail(v, "trying to modify a class that has already been instantiated");
        class_add_member(v, obj.k, key, val, false, value());
    } else {
        set(v, obj, key, val, true);
    }
    return ret(v, obj);
}

// ---- generators, threads, weak references

int gen_getstatus(vm* v)
{
    static const char* const names[] = {"suspended", "running", "dead"};
    return ret_obj(v, str_new(v, names[static_cast<int>(self(v).g->state)]));
}

vm* self_thread(vm* v)
{
    return self(v).th->thread;
}

// Re-raises a thread's error in the calling VM.
[[noreturn]] void thread_failed(vm* v, vm* t)
{
    value err = t->error;
    v->top = args(v);
    v->frames.pop_back();
    raise(v, err);
}

int th_call(vm* v)
{
    vm* t = self_thread(v);
    int n = nargs(v);
    stack_check(t, static_cast<size_t>(n) + 2);
    value* a = args(v);
    *t->top++ = value::make_obj(v->g->root);
    for (int i = 1; i < n; i++) *t->top++ = a[i];
    value r;
    if (thread_start(t, n, true, &r) != status::ok) thread_failed(v, t);
    return ret(v, r);
}

int th_wakeup_common(vm* v, bool throw_it)
{
    vm* t = self_thread(v);
    value sent = arg(v, 1);
    value r;
    if (thread_resume(t, sent, true, &r, throw_it) != status::ok) thread_failed(v, t);
    return ret(v, r);
}
int th_wakeup(vm* v)
{
    return th_wakeup_common(v, false);
}
int th_wakeupthrow(vm* v)
{
    return th_wakeup_common(v, true);
}

int th_getstatus(vm* v)
{
    static const char* const names[] = {"idle", "running", "suspended"};
    return ret_obj(v, str_new(v, names[static_cast<int>(self_thread(v)->state)]));
}

int th_getstackinfos(vm* v)
{
    vm* t = self_thread(v);
    integer level = int_arg(v, 1);
    if (level < 0) native_fail(v, "invalid stack level");
    value r = stack_infos(t, static_cast<size_t>(level));
    return ret(v, r);
}

int weak_ref(vm* v)
{
    value x = self(v);
    return ret(v, x.type == vt::weakref ? x.w->target : x);
}

// ---- the tables of methods

const native_entry number_methods[] = {
    {"tointeger", num_tointeger, 1, nullptr}, {"tofloat", num_tofloat, 1, nullptr},
    {"tostring", any_tostring, 1, nullptr},   {"tochar", num_tochar, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},     {nullptr, nullptr, 0, nullptr},
};

const native_entry string_methods[] = {
    {"len", str_len, 1, nullptr},         {"tointeger", str_tointeger, -1, ".n"},
    {"tofloat", str_tofloat, 1, nullptr}, {"tostring", any_tostring, 1, nullptr},
    {"slice", str_slice, -1, ".nn|o"},    {"find", str_find, -2, ".sn"},
    {"tolower", str_tolower, -1, ".nn"},  {"toupper", str_toupper, -1, ".nn"},
    {"weakref", any_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr},
};

const native_entry table_methods[] = {
    {"len", tab_len, 1, nullptr},
    {"rawget", tab_rawget, 2, nullptr},
    {"rawset", tab_rawset, 3, nullptr},
    {"rawdelete", tab_rawdelete, 2, nullptr},
    {"rawin", tab_rawin, 2, nullptr},
    {"clear", tab_clear, 1, nullptr},
    {"setdelegate", tab_setdelegate, 2, ".t|o"},
    {"getdelegate", tab_getdelegate, 1, nullptr},
    {"filter", tab_filter, 2, ".c"},
    {"map", tab_map, 2, ".c"},
    {"keys", tab_keys, 1, nullptr},
    {"values", tab_values, 1, nullptr},
    {"tostring", any_tostring, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry array_methods[] = {
    {"len", arr_len, 1, nullptr},
    {"append", arr_append, 2, nullptr},
    {"push", arr_append, 2, nullptr},
    {"extend", arr_extend, 2, ".a"},
    {"pop", arr_pop, 1, nullptr},
    {"top", arr_top, 1, nullptr},
    {"insert", arr_insert, 3, ".n"},
    {"remove", arr_remove, 2, ".n"},
    {"resize", arr_resize, -2, ".n"},
    {"sort", arr_sort, -1, ".c"},
    {"reverse", arr_reverse, 1, nullptr},
    {"slice", arr_slice, -1, ".nn|o"},
    {"clear", arr_clear, 1, nullptr},
    {"find", arr_find, 2, nullptr},
    {"map", arr_map, 2, ".c"},
    {"apply", arr_apply, 2, ".c"},
    {"filter", arr_filter, 2, ".c"},
    {"reduce", arr_reduce, -2, ".c."},
    {"tostring", any_tostring, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry function_methods[] = {
    {"call", fn_call, -2, nullptr},         {"pcall", fn_pcall, -2, nullptr},
    {"acall", fn_acall, 2, ".a"},           {"pacall", fn_pacall, 2, ".a"},
    {"bindenv", fn_bindenv, 2, ".t|y|x"},   {"getinfos", fn_getinfos, 1, nullptr},
    {"getroot", fn_getroot, 1, nullptr},    {"setroot", fn_setroot, 2, ".t"},
    {"tostring", any_tostring, 1, nullptr}, {"weakref", any_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry class_methods[] = {
    {"tostring", any_tostring, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},
    {"rawget", obj_rawget, 2, nullptr},
    {"rawset", obj_rawset, 3, nullptr},
    {"rawin", tab_rawin, 2, nullptr},
    {"getattributes", cls_getattributes, 2, nullptr},
    {"setattributes", cls_setattributes, 3, nullptr},
    {"instance", cls_instance, 1, nullptr},
    {"getbase", cls_getbase, 1, nullptr},
    {"newmember", cls_newmember, -3, nullptr},
    {"rawnewmember", cls_newmember, -3, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry instance_methods[] = {
    {"tostring", any_tostring, 1, nullptr}, {"weakref", any_weakref, 1, nullptr},
    {"rawget", obj_rawget, 2, nullptr},     {"rawset", obj_rawset, 3, nullptr},
    {"rawin", tab_rawin, 2, nullptr},       {"getclass", inst_getclass, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry generator_methods[] = {
    {"tostring", any_tostring, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},
    {"getstatus", gen_getstatus, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry thread_methods[] = {
    {"tostring", any_tostring, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},
    {"call", th_call, -1, nullptr},
    {"getstatus", th_getstatus, 1, nullptr},
    {"wakeup", th_wakeup, -1, nullptr},
    {"wakeupthrow", th_wakeupthrow, -2, nullptr},
    {"getstackinfos", th_getstackinfos, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry weakref_methods[] = {
    {"tostring", any_tostring, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},
    {"ref", weak_ref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const native_entry userdata_methods[] = {
    {"tostring", any_tostring, 1, nullptr},
    {"weakref", any_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

void register_defaults(vm* v)
{
    shared_state* g = v->g;
    auto make = [&](vt t, const native_entry* e) {
        table_obj* tab = table_new(v);
        g->defaults[static_cast<int>(t)] = tab;
        add_natives(v, tab, e);
    };
    make(vt::integer, number_methods);
    make(vt::string, string_methods);
    make(vt::table, table_methods);
    make(vt::array, array_methods);
    make(vt::closure, function_methods);
    make(vt::klass, class_methods);
    make(vt::instance, instance_methods);
    make(vt::generator, generator_methods);
    make(vt::thread, thread_methods);
    make(vt::weakref, weakref_methods);
    make(vt::userdata, userdata_methods);
}

} // namespace engine::core
