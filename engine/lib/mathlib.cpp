// The math library. Results are script floats (single precision); the
// functions compute in double and round once.

#include <cmath>
#include <cstdint>

#include "engine/api.h"
#include "engine/lib/libsupport.h"

namespace engine::stdlib {
namespace {

constexpr integer rand_max = INT32_MAX;

// Each VM has its own generator (a 64-bit state bound to rand and srand),
// so VMs on separate threads never share one and a script's sequence after
// srand(n) does not depend on other scripts.
struct rand_state {
    uint64_t s;
};

void seed(rand_state* r, uint64_t n)
{
    r->s = n * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
}

// splitmix64, keeping 31 bits.
integer next_rand(rand_state* r)
{
    uint64_t z = (r->s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<integer>(z >> 33);
}

rand_state* bound_state(vm* v)
{
    void* p = nullptr;
    get_userdata(v, top(v), &p);
    return static_cast<rand_state*>(p);
}

int m_rand(vm* v)
{
    push_integer(v, next_rand(bound_state(v)));
    return 1;
}

int m_srand(vm* v)
{
    integer n = 0;
    get_number(v, 2, &n);
    seed(bound_state(v), static_cast<uint32_t>(n));
    return 0;
}

double arg(vm* v, int index)
{
    real f = 0;
    get_number(v, index, &f);
    return f;
}

template <double (*fn)(double)> int unary(vm* v)
{
    push_real(v, static_cast<real>(fn(arg(v, 2))));
    return 1;
}

template <double (*fn)(double, double)> int binary(vm* v)
{
    push_real(v, static_cast<real>(fn(arg(v, 2), arg(v, 3))));
    return 1;
}

// abs keeps integers integers (with wrapping at the minimum) and truncates
// floats, the way the classic library documents it.
int m_abs(vm* v)
{
    integer i = 0;
    if (!get_integer(v, 2, &i)) i = real_to_integer(arg(v, 2));
    push_integer(v, i < 0 ? static_cast<integer>(0u - static_cast<uint32_t>(i)) : i);
    return 1;
}

double d_fabs(double x)
{
    return std::fabs(x);
}
double d_sqrt(double x)
{
    return std::sqrt(x);
}
double d_exp(double x)
{
    return std::exp(x);
}
double d_log(double x)
{
    return std::log(x);
}
double d_log10(double x)
{
    return std::log10(x);
}
double d_sin(double x)
{
    return std::sin(x);
}
double d_cos(double x)
{
    return std::cos(x);
}
double d_tan(double x)
{
    return std::tan(x);
}
double d_asin(double x)
{
    return std::asin(x);
}
double d_acos(double x)
{
    return std::acos(x);
}
double d_atan(double x)
{
    return std::atan(x);
}
double d_floor(double x)
{
    return std::floor(x);
}
double d_ceil(double x)
{
    return std::ceil(x);
}
double d_pow(double x, double y)
{
    return std::pow(x, y);
}
double d_atan2(double y, double x)
{
    return std::atan2(y, x);
}

const native_entry math_globals[] = {
    {"abs", m_abs, 2, ".n"},
    {"fabs", unary<d_fabs>, 2, ".n"},
    {"sqrt", unary<d_sqrt>, 2, ".n"},
    {"pow", binary<d_pow>, 3, ".nn"},
    {"exp", unary<d_exp>, 2, ".n"},
    {"log", unary<d_log>, 2, ".n"},
    {"log10", unary<d_log10>, 2, ".n"},
    {"sin", unary<d_sin>, 2, ".n"},
    {"cos", unary<d_cos>, 2, ".n"},
    {"tan", unary<d_tan>, 2, ".n"},
    {"asin", unary<d_asin>, 2, ".n"},
    {"acos", unary<d_acos>, 2, ".n"},
    {"atan", unary<d_atan>, 2, ".n"},
    {"atan2", binary<d_atan2>, 3, ".nn"},
    {"floor", unary<d_floor>, 2, ".n"},
    {"ceil", unary<d_ceil>, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

// rand and srand share one generator bound to both closures.
status register_rand(vm* v)
{
    auto* state = static_cast<rand_state*>(new_userdata(v, sizeof(rand_state)));
    seed(state, 1);
    int ud = top(v);
    struct {
        const char* name;
        native_fn fn;
        int count;
        const char* mask;
    } fns[] = {{"rand", m_rand, 1, "."}, {"srand", m_srand, 2, ".n"}};
    for (auto& f : fns) {
        push(v, ud);
        new_native(v, f.fn, 1);
        set_native_info(v, top(v), f.name, f.count, f.mask);
        status s = set_global(v, f.name);
        if (s != status::ok) return s;
    }
    pop(v, 1);
    return status::ok;
}

} // namespace
} // namespace engine::stdlib

namespace engine {

status register_math(vm* v)
{
    using namespace stdlib;
    status s = register_globals(v, math_globals);
    if (s != status::ok) return s;
    if ((s = register_rand(v)) != status::ok) return s;
    push_real(v, 3.14159265358979323846f);
    if ((s = set_global(v, "PI")) != status::ok) return s;
    push_integer(v, rand_max);
    return set_global(v, "RAND_MAX");
}

} // namespace engine
