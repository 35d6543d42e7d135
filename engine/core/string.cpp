// String interning: every string of a VM exists once, so equality and
// table keys compare pointers. The table is weak; the collector removes the
// strings nobody references.

#include <cstring>

#include "engine/core/vm.h"

namespace engine::core {
namespace {

// Sixteen bytes a round in two independent lanes (so the multiplies
// overlap), then eight, then the tail byte by byte; a final mix spreads
// every input bit over the low bits the tables use. `len` is the length of
// the whole string, which may be longer than the `n` bytes hashed.
uint32_t hash_block(const char* s, size_t n, size_t len)
{
    uint64_t a = 0x9E3779B97F4A7C15ull ^ len;
    uint64_t b = 0xC2B2AE3D27D4EB4Full;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint64_t w0, w1;
        std::memcpy(&w0, s + i, 8);
        std::memcpy(&w1, s + i + 8, 8);
        a = (a ^ w0) * 0xFF51AFD7ED558CCDull;
        b = (b ^ w1) * 0xC4CEB9FE1A85EC53ull;
        a ^= a >> 32;
        b ^= b >> 29;
    }
    if (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        a = (a ^ w) * 0xFF51AFD7ED558CCDull;
        a ^= a >> 32;
        i += 8;
    }
    for (; i < n; i++) b = (b ^ static_cast<unsigned char>(s[i])) * 0x100000001B3ull;
    uint64_t h = a ^ (b * 0x9E3779B97F4A7C15ull);
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Strings up to this length are hashed whole, which covers every ordinary
// key and name. A longer string is hashed from its length, its first and
// last `hash_edge` bytes and `hash_samples` bytes spread evenly between
// them, so making a string costs the same hashing however long it is:
// `s += piece` in a loop stays linear in the copying alone. Long strings of
// one length that differ only between the samples share a hash and are told
// apart by the byte comparison in the lookup.
constexpr size_t hash_whole_limit = 128;
constexpr size_t hash_edge = 32;
constexpr size_t hash_samples = 64;

uint32_t hash_bytes(const char* s, size_t len)
{
    if (len <= hash_whole_limit) return hash_block(s, len, len);
    char picked[2 * hash_edge + hash_samples];
    std::memcpy(picked, s, hash_edge);
    size_t middle = len - 2 * hash_edge; // more than hash_samples
    size_t step = middle / hash_samples;
    for (size_t k = 0; k < hash_samples; k++) picked[hash_edge + k] = s[hash_edge + k * step + step / 2];
    std::memcpy(picked + hash_edge + hash_samples, s + len - hash_edge, hash_edge);
    return hash_block(picked, sizeof picked, len);
}

void rehash(shared_state* g, uint32_t buckets)
{
    auto** table = static_cast<string_obj**>(mem_alloc(g, buckets * sizeof(string_obj*)));
    std::memset(table, 0, buckets * sizeof(string_obj*));
    for (uint32_t i = 0; i < g->string_buckets; i++) {
        for (string_obj* s = g->strings[i]; s != nullptr;) {
            string_obj* next = s->chain;
            uint32_t b = s->hash & (buckets - 1);
            s->chain = table[b];
            table[b] = s;
            s = next;
        }
    }
    mem_free(g, g->strings, g->string_buckets * sizeof(string_obj*));
    g->strings = table;
    g->string_buckets = buckets;
}

} // namespace

string_obj* str_new(vm* v, const char* s, size_t len)
{
    shared_state* g = v->g;
    if (len > 0x7FFFFFF0u) throw_memory();
    uint32_t h = hash_bytes(s, len);
    if (g->string_buckets != 0) {
        for (string_obj* o = g->strings[h & (g->string_buckets - 1)]; o != nullptr; o = o->chain) {
            if (o->hash == h && o->len == len && std::memcmp(o->data, s, len) == 0) {
                return o;
            }
        }
    }
    if (g->string_count >= g->string_buckets) rehash(g, g->string_buckets == 0 ? 256 : g->string_buckets * 2);
    auto* o = static_cast<string_obj*>(mem_alloc(g, sizeof(string_obj) + len));
    std::memcpy(o->data, s, len);
    o->data[len] = 0;
    o->hash = h;
    o->len = static_cast<uint32_t>(len);
    uint32_t b = h & (g->string_buckets - 1);
    o->chain = g->strings[b];
    g->strings[b] = o;
    g->string_count++;
    gc_link(g, o, vt::string);
    return o;
}

// Two pieces joined: built in place, then interned (or dropped for the
// existing copy), so concatenation makes no temporary buffer.
string_obj* str_concat(vm* v, const char* a, size_t an, const char* b, size_t bn)
{
    shared_state* g = v->g;
    size_t len = an + bn;
    if (len > 0x7FFFFFF0u) throw_memory();
    auto* o = static_cast<string_obj*>(mem_alloc(g, sizeof(string_obj) + len));
    std::memcpy(o->data, a, an);
    std::memcpy(o->data + an, b, bn);
    o->data[len] = 0;
    uint32_t h = hash_bytes(o->data, len);
    if (g->string_buckets != 0) {
        for (string_obj* x = g->strings[h & (g->string_buckets - 1)]; x != nullptr; x = x->chain) {
            if (x->hash == h && x->len == len && std::memcmp(x->data, o->data, len) == 0) {
                mem_free(g, o, sizeof(string_obj) + len);
                return x;
            }
        }
    }
    if (g->string_count >= g->string_buckets) rehash(g, g->string_buckets == 0 ? 256 : g->string_buckets * 2);
    o->hash = h;
    o->len = static_cast<uint32_t>(len);
    uint32_t bucket = h & (g->string_buckets - 1);
    o->chain = g->strings[bucket];
    g->strings[bucket] = o;
    g->string_count++;
    gc_link(g, o, vt::string);
    return o;
}

string_obj* str_new(vm* v, const char* s)
{
    return str_new(v, s, std::strlen(s));
}
string_obj* str_new(vm* v, const std::string& s)
{
    return str_new(v, s.data(), s.size());
}

void str_remove(shared_state* g, string_obj* s)
{
    string_obj** p = &g->strings[s->hash & (g->string_buckets - 1)];
    while (*p != s) p = &(*p)->chain;
    *p = s->chain;
    g->string_count--;
}

void str_free_table(shared_state* g)
{
    mem_free(g, g->strings, g->string_buckets * sizeof(string_obj*));
    g->strings = nullptr;
    g->string_buckets = 0;
}

} // namespace engine::core
