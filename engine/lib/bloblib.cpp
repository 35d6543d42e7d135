// The blob library: the `blob` class (a byte buffer that is also a stream)
// and the bit-cast and byte-swap globals.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/api.h"
#include "engine/lib/libsupport.h"
#include "engine/lib/stream.h"

namespace engine::stdlib {

// The largest blob. Blob bytes are host memory, outside the VM's memory
// limit, so one script could otherwise take gigabytes; 256 MiB is far above
// any cartridge image and any buffer a script needs.
constexpr size_t max_blob_size = size_t{256} << 20;

blob_stream::blob_stream(size_t size)
{
    if (size > 0 && reserve(size)) {
        std::memset(m_data, 0, size);
        m_size = size;
    }
}

blob_stream::~blob_stream()
{
    std::free(m_data);
}

bool blob_stream::reserve(size_t capacity)
{
    if (capacity > max_blob_size) return false;
    if (capacity == m_capacity) return true;
    void* p = std::realloc(m_data, capacity == 0 ? 1 : capacity);
    if (p == nullptr) return false;
    m_data = static_cast<unsigned char*>(p);
    m_capacity = capacity;
    return true;
}

size_t blob_stream::read(void* dst, size_t n)
{
    size_t left = m_size - m_pos;
    if (n > left) n = left;
    if (n > 0) std::memcpy(dst, m_data + m_pos, n);
    m_pos += n;
    return n;
}

size_t blob_stream::write(const void* src, size_t n)
{
    if (n == 0) return 0;
    if (n > max_blob_size - m_pos) return 0;
    size_t end = m_pos + n;
    if (end > m_capacity) {
        size_t grown = m_capacity * 2;
        if (grown < end) grown = end;
        if (grown > max_blob_size) grown = max_blob_size;
        if (!reserve(grown)) return 0;
    }
    std::memcpy(m_data + m_pos, src, n);
    m_pos = end;
    if (end > m_size) m_size = end;
    return n;
}

bool blob_stream::seek(long offset, int origin)
{
    long base = origin == SEEK_SET   ? 0
                : origin == SEEK_CUR ? static_cast<long>(m_pos)
                                     : static_cast<long>(m_size);
    long target = base + offset;
    if (target < 0 || target > static_cast<long>(m_size)) return false;
    m_pos = static_cast<size_t>(target);
    return true;
}

bool blob_stream::resize(size_t capacity)
{
    if (!reserve(capacity)) return false;
    if (m_size > capacity) m_size = capacity;
    if (m_pos > capacity) m_pos = capacity;
    return true;
}

blob_stream* to_blob(vm* v, int index)
{
    void* p = nullptr;
    if (!get_instance_pointer(v, index, &p, &blob_tag)) return nullptr;
    return static_cast<blob_stream*>(static_cast<stream*>(p));
}

namespace {

// The blob of `this`; the message when there is none.
const char* self(vm* v, blob_stream** out)
{
    *out = to_blob(v, 1);
    return *out == nullptr ? "invalid type tag" : nullptr;
}

// Stores a new blob of `size` bytes as the instance pointer at index.
bool attach(vm* v, int index, size_t size, blob_stream** out)
{
    auto* b = new blob_stream(size);
    if (b->size() != size) {
        delete b;
        return false;
    }
    if (!replace_instance_pointer(v, index, static_cast<stream*>(b), release_stream, &blob_tag)) {
        delete b;
        return false;
    }
    if (out) *out = b;
    return true;
}

int blob_constructor(vm* v)
{
    if (!has_tag(v, 1, &blob_tag)) return raise_error(v, "invalid type tag");
    integer size = opt_integer(v, 2, 0);
    if (size < 0) return raise_error(v, "cannot create blob with negative size");
    if (!attach(v, 1, static_cast<size_t>(size), nullptr)) return raise_error(v, "not enough memory");
    return 0;
}

int blob_resize(vm* v)
{
    blob_stream* b = nullptr;
    if (const char* e = self(v, &b)) return raise_error(v, e);
    integer size = 0;
    get_number(v, 2, &size);
    if (size < 0) return raise_error(v, "negative size");
    if (!b->resize(static_cast<size_t>(size))) return raise_error(v, "not enough memory");
    return 0;
}

template <size_t width> int blob_swap(vm* v)
{
    blob_stream* b = nullptr;
    if (const char* e = self(v, &b)) return raise_error(v, e);
    unsigned char* p = b->data();
    for (size_t i = 0; i + width <= b->size(); i += width) {
        for (size_t j = 0; j < width / 2; j++) {
            unsigned char t = p[i + j];
            p[i + j] = p[i + width - 1 - j];
            p[i + width - 1 - j] = t;
        }
    }
    return 0;
}

// Reads the integer key at index 2 as a byte position of the blob; false
// when the key is not a number (then the index simply does not exist).
bool byte_index(vm* v, blob_stream* b, integer* out, bool* in_range)
{
    value_type t = type_of(v, 2);
    if (t != value_type::integer && t != value_type::real) return false;
    get_number(v, 2, out);
    *in_range = *out >= 0 && static_cast<size_t>(*out) < b->size();
    return true;
}

// Raising null from _get/_set makes the engine report the missing index.
int missing_index(vm* v)
{
    push_null(v);
    return raise_value(v);
}

int blob_get(vm* v)
{
    blob_stream* b = nullptr;
    if (const char* e = self(v, &b)) return raise_error(v, e);
    integer i = 0;
    bool ok = false;
    if (!byte_index(v, b, &i, &ok)) return missing_index(v);
    if (!ok) return raise_error(v, "index out of range");
    push_integer(v, b->data()[i]);
    return 1;
}

int blob_set(vm* v)
{
    blob_stream* b = nullptr;
    if (const char* e = self(v, &b)) return raise_error(v, e);
    integer i = 0;
    bool ok = false;
    if (!byte_index(v, b, &i, &ok)) return missing_index(v);
    if (!ok) return raise_error(v, "index out of range");
    integer value = 0;
    if (!get_number(v, 3, &value)) return raise_error(v, "a number is expected as a byte value");
    b->data()[i] = static_cast<unsigned char>(value);
    push(v, 3);
    return 1;
}

int blob_nexti(vm* v)
{
    blob_stream* b = nullptr;
    if (const char* e = self(v, &b)) return raise_error(v, e);
    integer next = 0;
    if (!is_null(v, 2)) {
        if (!get_number(v, 2, &next)) return raise_error(v, "internal error (_nexti) wrong argument type");
        next++;
    }
    if (next < 0 || static_cast<size_t>(next) >= b->size()) return 0;
    push_integer(v, next);
    return 1;
}

int blob_typeof(vm* v)
{
    push_string(v, "blob");
    return 1;
}

int blob_cloned(vm* v)
{
    blob_stream* original = to_blob(v, 2);
    if (original == nullptr || !has_tag(v, 1, &blob_tag)) return raise_error(v, "invalid type tag");
    blob_stream* copy = nullptr;
    if (!attach(v, 1, original->size(), &copy)) return raise_error(v, "not enough memory");
    std::memcpy(copy->data(), original->data(), original->size());
    copy->seek(original->tell(), SEEK_SET);
    return 0;
}

const native_entry blob_methods[] = {
    {"constructor", blob_constructor, -1, "xn"},
    {"resize", blob_resize, 2, "xn"},
    {"swap2", blob_swap<2>, 1, "x"},
    {"swap4", blob_swap<4>, 1, "x"},
    {"_get", blob_get, 2, "x."},
    {"_set", blob_set, 3, "x.."},
    {"_nexti", blob_nexti, 2, "x."},
    {"_typeof", blob_typeof, 1, "x"},
    {"_cloned", blob_cloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

uint32_t bits_of(real f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

real real_of(uint32_t u)
{
    real f;
    std::memcpy(&f, &u, 4);
    return f;
}

uint32_t swap32(uint32_t x)
{
    return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

int g_casti2f(vm* v)
{
    integer i = 0;
    get_integer(v, 2, &i);
    push_real(v, real_of(static_cast<uint32_t>(i)));
    return 1;
}

int g_castf2i(vm* v)
{
    real f = 0;
    get_number(v, 2, &f);
    push_integer(v, static_cast<integer>(bits_of(f)));
    return 1;
}

int g_swap2(vm* v)
{
    integer i = 0;
    get_integer(v, 2, &i);
    // The low 16 bits swapped, as an unsigned 16-bit number.
    auto u = static_cast<uint16_t>(i);
    push_integer(v, static_cast<uint16_t>((u >> 8) | (u << 8)));
    return 1;
}

int g_swap4(vm* v)
{
    integer i = 0;
    get_integer(v, 2, &i);
    push_integer(v, static_cast<integer>(swap32(static_cast<uint32_t>(i))));
    return 1;
}

int g_swapfloat(vm* v)
{
    real f = 0;
    get_number(v, 2, &f);
    push_real(v, real_of(swap32(bits_of(f))));
    return 1;
}

const native_entry blob_globals[] = {
    {"casti2f", g_casti2f, 2, ".i"}, {"castf2i", g_castf2i, 2, ".n"},     {"swap2", g_swap2, 2, ".i"},
    {"swap4", g_swap4, 2, ".i"},     {"swapfloat", g_swapfloat, 2, ".n"}, {nullptr, nullptr, 0, nullptr},
};

} // namespace

status push_blob_class(vm* v)
{
    if (registry_lookup(v, "acorn.blob")) return status::ok;
    status s = push_stream_class(v);
    if (s != status::ok) return s;
    if ((s = make_class(v, true, blob_methods, &blob_tag)) != status::ok) return s;
    return registry_store(v, "acorn.blob");
}

status push_new_blob(vm* v, size_t size, blob_stream** out)
{
    status s = push_blob_class(v);
    if (s != status::ok) return s;
    int cls = top(v);
    if ((s = create_instance(v, cls)) != status::ok) return s;
    remove(v, cls);
    if (!attach(v, top(v), size, out)) {
        pop(v, 1);
        return status::memory;
    }
    return status::ok;
}

} // namespace engine::stdlib

namespace engine {

status register_blob(vm* v)
{
    status s = stdlib::push_blob_class(v);
    if (s != status::ok) return s;
    if ((s = stdlib::set_global(v, "blob")) != status::ok) return s;
    return stdlib::register_globals(v, stdlib::blob_globals);
}

} // namespace engine
