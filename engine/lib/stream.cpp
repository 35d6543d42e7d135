// The `stream` base class: the methods that files and blobs share.

#include "engine/lib/stream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/lib/libsupport.h"

namespace engine::stdlib {

const char stream_tag = 's';
const char file_tag = 'f';
const char blob_tag = 'b';

void release_stream(void* p, size_t)
{
    delete static_cast<stream*>(p);
}

namespace {

// Finds the stream of `this`; returns the error message when there is none.
const char* self(vm* v, stream** out)
{
    void* p = nullptr;
    if (!get_instance_pointer(v, 1, &p, &stream_tag)) return "invalid type tag";
    if (p == nullptr) return "the stream is invalid";
    auto* s = static_cast<stream*>(p);
    if (!s->is_open()) return "the stream is invalid";
    *out = s;
    return nullptr;
}

// Byte width of a readn/writen type code, 0 for an unknown one.
size_t code_width(integer code)
{
    switch (code) {
    case 'c':
    case 'b':
        return 1;
    case 's':
    case 'w':
        return 2;
    case 'i':
    case 'l':
    case 'f':
        return 4; // 'l' is an integer, 32 bits here
    case 'd':
        return 8;
    default:
        return 0;
    }
}

uint64_t load_le(const unsigned char* p, size_t n)
{
    uint64_t x = 0;
    for (size_t i = n; i-- > 0;) x = (x << 8) | p[i];
    return x;
}

void store_le(unsigned char* p, uint64_t x, size_t n)
{
    for (size_t i = 0; i < n; i++, x >>= 8) p[i] = static_cast<unsigned char>(x);
}

int stream_readn(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    integer code = 0;
    get_integer(v, 2, &code);
    size_t n = code_width(code);
    if (n == 0) return raise_error(v, "invalid format");
    unsigned char b[8];
    if (s->read(b, n) != n) return raise_error(v, "io error");
    uint64_t x = load_le(b, n);
    switch (code) {
    case 'c':
        push_integer(v, static_cast<int8_t>(x));
        break;
    case 'b':
        push_integer(v, static_cast<uint8_t>(x));
        break;
    case 's':
        push_integer(v, static_cast<int16_t>(x));
        break;
    case 'w':
        push_integer(v, static_cast<uint16_t>(x));
        break;
    case 'i':
    case 'l':
        push_integer(v, static_cast<int32_t>(static_cast<uint32_t>(x)));
        break;
    case 'f': {
        float f;
        uint32_t u = static_cast<uint32_t>(x);
        std::memcpy(&f, &u, 4);
        push_real(v, f);
        break;
    }
    default: {
        double d;
        std::memcpy(&d, &x, 8);
        push_real(v, static_cast<real>(d));
        break;
    }
    }
    return 1;
}

int stream_writen(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    integer code = 0;
    get_integer(v, 3, &code);
    size_t n = code_width(code);
    if (n == 0) return raise_error(v, "invalid format");
    uint64_t x = 0;
    if (code == 'f' || code == 'd') {
        real f = 0;
        get_number(v, 2, &f);
        if (code == 'f') {
            uint32_t u;
            std::memcpy(&u, &f, 4);
            x = u;
        } else {
            double d = f;
            std::memcpy(&x, &d, 8);
        }
    } else {
        integer i = 0;
        get_number(v, 2, &i);
        x = static_cast<uint32_t>(i);
    }
    unsigned char b[8];
    store_le(b, x, n);
    if (s->write(b, n) != n) return raise_error(v, "io error");
    return 0;
}

int stream_readblob(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    integer wanted = 0;
    get_number(v, 2, &wanted);
    if (wanted < 0) return raise_error(v, "invalid size");
    if (wanted == 0) return raise_error(v, "no data left to read");
    blob_stream* b = nullptr;
    if (push_new_blob(v, 0, &b) != status::ok) return raise_error(v, "not enough memory");
    // Read in pieces: a large request on a short file costs only what is read.
    unsigned char chunk[4096];
    size_t left = static_cast<size_t>(wanted);
    while (left > 0) {
        size_t n = s->read(chunk, left < sizeof chunk ? left : sizeof chunk);
        if (n == 0) break;
        if (b->write(chunk, n) != n) return raise_error(v, "not enough memory");
        left -= n;
    }
    if (b->size() == 0) return raise_error(v, "no data left to read");
    b->seek(0, SEEK_SET);
    return 1;
}

int stream_writeblob(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    blob_stream* b = to_blob(v, 2);
    if (b == nullptr) return raise_error(v, "invalid parameter");
    if (s->write(b->data(), b->size()) != b->size()) return raise_error(v, "io error");
    return 0;
}

int stream_seek(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    integer offset = 0;
    get_number(v, 2, &offset);
    int origin = SEEK_SET;
    switch (opt_integer(v, 3, 'b')) {
    case 'b':
        origin = SEEK_SET;
        break;
    case 'c':
        origin = SEEK_CUR;
        break;
    case 'e':
        origin = SEEK_END;
        break;
    default:
        return raise_error(v, "invalid origin");
    }
    // 0 when done, -1 (and the position unchanged) for a place before the
    // start or, in a blob, past its end.
    push_integer(v, s->seek(offset, origin) ? 0 : -1);
    return 1;
}

int stream_tell(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    push_integer(v, static_cast<integer>(s->tell()));
    return 1;
}

int stream_len(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    push_integer(v, static_cast<integer>(s->length()));
    return 1;
}

int stream_eos(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    // 1 at the end, null before it (not a bool: `eos() == false` is false
    // everywhere, as scripts written for the classic library expect).
    if (!s->at_end()) return 0;
    push_integer(v, 1);
    return 1;
}

int stream_flush(vm* v)
{
    stream* s = nullptr;
    if (const char* e = self(v, &s)) return raise_error(v, e);
    if (!s->flush()) return raise_error(v, "flush failed");
    return 0;
}

const native_entry stream_methods[] = {
    {"readn", stream_readn, 2, "xi"},
    {"writen", stream_writen, 3, "xni"},
    {"readblob", stream_readblob, 2, "xn"},
    {"writeblob", stream_writeblob, 2, "xx"},
    {"seek", stream_seek, -2, "xni"},
    {"tell", stream_tell, 1, "x"},
    {"len", stream_len, 1, "x"},
    {"eos", stream_eos, 1, "x"},
    {"flush", stream_flush, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

status push_stream_class(vm* v)
{
    if (registry_lookup(v, "acorn.stream")) return status::ok;
    status s = make_class(v, false, stream_methods, &stream_tag);
    if (s != status::ok) return s;
    return registry_store(v, "acorn.stream");
}

} // namespace engine::stdlib
