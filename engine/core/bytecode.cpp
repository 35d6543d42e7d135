// Compiled scripts: the Acorn bytecode file format.
//
//   file    -> magic FA "ACB" version:u16 intsize:u8 floatsize:u8 proto "DONE"
//              crc:u32 (CRC-32 of everything before it)
//   proto   -> source:str name:str line:i32 params:u16 defaults:u16
//              max_stack:u16 varargs:u8 generator:u8 debug:u8
//              n:u32 code:u32[n] lines:i32[n]
//              n:u32 constant[n]   constant -> tag:u8 payload
//              n:u32 local[n]      local -> name:str start:u32 end:u32 slot:u32
//              n:u32 upval[n]      upval -> source:u8 index:u32 name:str
//              n:u32 proto[n]
//   str     -> length:u32 bytes (0xFFFFFFFF: none)
// Little-endian throughout. Loading trusts nothing: every count and index
// is checked, and each function's code is verified instruction by
// instruction (operands in range, the stack height consistent on every
// path and never below the locals an instruction uses) before it can run.

#include <cstring>

#include "engine/core/opcodes.h"
#include "engine/core/vm.h"

namespace engine::core {
namespace {

// The first byte is no source character, so a file cut inside the magic
// number does not compile as a script either.
const unsigned char magic[4] = {0xFA, 'A', 'C', 'B'};
const unsigned char trailer[4] = {'D', 'O', 'N', 'E'};
constexpr uint16_t format_version = 1;
constexpr uint32_t no_string = 0xFFFFFFFFu;
constexpr int max_depth = 200;

enum const_tag : uint8_t { k_null, k_int, k_real, k_bool, k_string };

class writer {
public:
    explicit writer(std::string& out) : m_out(out) {}
    void u8(uint8_t x) { m_out += static_cast<char>(x); }
    void u16(uint16_t x)
    {
        u8(static_cast<uint8_t>(x));
        u8(static_cast<uint8_t>(x >> 8));
    }
    void u32(uint32_t x)
    {
        u16(static_cast<uint16_t>(x));
        u16(static_cast<uint16_t>(x >> 16));
    }
    void str(const string_obj* s)
    {
        if (s == nullptr) return u32(no_string);
        u32(s->len);
        m_out.append(s->data, s->len);
    }
    bool proto(const proto_obj* p);

private:
    std::string& m_out;
};

bool writer::proto(const proto_obj* p)
{
    str(p->source);
    str(p->name);
    u32(static_cast<uint32_t>(p->line));
    u16(p->params);
    u16(p->defaults);
    u16(p->max_stack);
    u8(p->varargs);
    u8(p->generator);
    u8(p->debug);
    u32(static_cast<uint32_t>(p->code.size()));
    for (uint32_t c : p->code) u32(c);
    for (int32_t l : p->lines) u32(static_cast<uint32_t>(l));
    u32(static_cast<uint32_t>(p->constants.size()));
    for (const value& k : p->constants) {
        switch (k.type) {
        case vt::null:
            u8(k_null);
            break;
        case vt::integer:
            u8(k_int);
            u32(static_cast<uint32_t>(k.i));
            break;
        case vt::real: {
            uint32_t bits;
            std::memcpy(&bits, &k.f, 4);
            u8(k_real);
            u32(bits);
            break;
        }
        case vt::boolean:
            u8(k_bool);
            u8(k.b);
            break;
        case vt::string:
            u8(k_string);
            str(k.s);
            break;
        default:
            return false;
        }
    }
    u32(static_cast<uint32_t>(p->locals.size()));
    for (const local_info& l : p->locals) {
        str(l.name);
        u32(l.start);
        u32(l.end);
        u32(l.slot);
    }
    u32(static_cast<uint32_t>(p->upvals.size()));
    for (const upval_desc& u : p->upvals) {
        u8(u.source);
        u32(u.index);
        str(u.name);
    }
    u32(static_cast<uint32_t>(p->protos.size()));
    for (const proto_obj* q : p->protos) {
        if (!proto(q)) return false;
    }
    return true;
}

struct load_error {
    const char* what;
};

class reader {
public:
    reader(vm* v, const unsigned char* data, size_t len) : m_vm(v), m_p(data), m_end(data + len) {}
    void need(size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n) throw load_error{"truncated bytecode"};
    }
    uint8_t u8()
    {
        need(1);
        return *m_p++;
    }
    uint16_t u16()
    {
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    // A count of items that each take at least `unit` bytes of what is left.
    uint32_t count(size_t unit)
    {
        uint32_t n = u32();
        if (unit > 0 && n > static_cast<size_t>(m_end - m_p) / unit) throw load_error{"truncated bytecode"};
        return n;
    }
    string_obj* str()
    {
        uint32_t n = u32();
        if (n == no_string) return nullptr;
        need(n);
        string_obj* s = str_new(m_vm, reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        return s;
    }
    bool at(const unsigned char* bytes, size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n || std::memcmp(m_p, bytes, n) != 0) return false;
        m_p += n;
        return true;
    }
    bool done() const { return m_p == m_end; }
    proto_obj* proto(int depth);

private:
    vm* m_vm;
    const unsigned char* m_p;
    const unsigned char* m_end;
};

[[noreturn]] void bad(const char* what)
{
    throw load_error{what};
}

uint32_t free_count(const proto_obj* p)
{
    uint32_t n = 0;
    for (const upval_desc& u : p->upvals) n += u.source == upval_free;
    return n;
}

// Checks one function's code: operands in range and a consistent stack
// height on every path, as the VM assumes for compiled code.
void verify(const proto_obj* p)
{
    const size_t n = p->code.size();
    const int max = p->max_stack;
    const int nk = static_cast<int>(p->constants.size());
    const int nup = static_cast<int>(p->upvals.size());
    std::vector<int> height(n + 1, -1);
    std::vector<size_t> work;
    auto flow = [&](long to, int h) {
        if (to < 0 || static_cast<size_t>(to) >= n) bad("bad jump in bytecode");
        if (h < 0 || h > max) bad("bad stack height in bytecode");
        if (height[static_cast<size_t>(to)] == -1) {
            height[static_cast<size_t>(to)] = h;
            work.push_back(static_cast<size_t>(to));
        } else if (height[static_cast<size_t>(to)] != h) {
            bad("inconsistent stack in bytecode");
        }
    };
    auto string_k = [&](uint32_t k) {
        if (static_cast<int>(k) >= nk || p->constants[k].type != vt::string) bad("bad constant in bytecode");
    };
    int entry = p->params + p->varargs;
    if (n == 0) bad("empty function in bytecode");
    flow(0, entry);
    while (!work.empty()) {
        size_t pc = work.back();
        work.pop_back();
        int h = height[pc];
        uint32_t ins = p->code[pc];
        opcode op = op_of(ins);
        if (op >= op_count) bad("bad instruction in bytecode");
        uint32_t a = arg_a(ins);
        long next = static_cast<long>(pc) + 1;
        long target = next + arg_sa(ins);
        auto take = [&](int k) {
            if (h < k) bad("stack underflow in bytecode");
        };
        auto local = [&](uint32_t slot) {
            if (static_cast<int>(slot) >= h) bad("bad local in bytecode");
        };
        switch (op) {
        case op_const_:
            if (static_cast<int>(a) >= nk) bad("bad constant in bytecode");
            flow(next, h + 1);
            break;
        case op_popn:
            take(static_cast<int>(a));
            flow(next, h - static_cast<int>(a));
            break;
        case op_getlocal:
            local(a);
            flow(next, h + 1);
            break;
        case op_setlocal:
            take(1);
            local(a);
            flow(next, h);
            break;
        case op_storelocal:
            take(1);
            local(a);
            flow(next, h - 1);
            break;
        case op_getupv:
            if (static_cast<int>(a) >= nup) bad("bad upvalue in bytecode");
            flow(next, h + 1);
            break;
        case op_setupv:
            take(1);
            if (static_cast<int>(a) >= nup) bad("bad upvalue in bytecode");
            flow(next, h);
            break;
        case op_getglobal:
            string_k(a);
            flow(next, h + 1);
            break;
        case op_setglobal:
            take(1);
            string_k(a);
            flow(next, h);
            break;
        case op_getk:
            take(1);
            string_k(a);
            flow(next, h);
            break;
        case op_setk:
            take(2);
            string_k(a);
            flow(next, h - 1);
            break;
        case op_prepcallk:
            take(1);
            string_k(a);
            flow(next, h + 1);
            break;
        case op_call:
            take(static_cast<int>(a) + 1);
            if (a < 1) bad("bad call in bytecode");
            flow(next, h - static_cast<int>(a));
            break;
        case op_tailcall:
            take(static_cast<int>(a) + 1);
            if (a < 1) bad("bad call in bytecode");
            flow(next, h - static_cast<int>(a));
            break;
        case op_return_:
            take(1);
            break;
        case op_returnnull:
            break;
        case op_throw_:
            take(1);
            break;
        case op_jmp:
        case op_loop:
            flow(target, h);
            break;
        case op_jmpf:
        case op_jmpt:
            take(1);
            flow(target, h - 1);
            flow(next, h - 1);
            break;
        case op_andjmp:
        case op_orjmp:
            take(1);
            flow(target, h);
            flow(next, h - 1);
            break;
        case op_jlt:
        case op_jle:
        case op_jgt:
        case op_jge:
        case op_jeq:
        case op_jne:
            take(2);
            flow(target, h - 2);
            flow(next, h - 2);
            break;
        case op_pushtrap:
            flow(target, h + 1);
            flow(next, h);
            break;
        case op_closure: {
            if (a >= p->protos.size()) bad("bad function in bytecode");
            const proto_obj* q = p->protos[a];
            int pops = q->defaults + static_cast<int>(free_count(q));
            take(pops);
            uint32_t ordinal = 0;
            for (const upval_desc& u : q->upvals) {
                if (u.source == upval_local && static_cast<int>(u.index) >= h - pops)
                    bad("bad upvalue in bytecode");
                if (u.source == upval_outer && static_cast<int>(u.index) >= nup)
                    bad("bad upvalue in bytecode");
                if (u.source == upval_free && u.index != ordinal++) bad("bad upvalue in bytecode");
                if (u.source > upval_free) bad("bad upvalue in bytecode");
            }
            flow(next, h - pops + 1);
            break;
        }
        case op_newclass: {
            if (a > 3) bad("bad class in bytecode");
            int pops = static_cast<int>((a & 1) + (a >> 1));
            take(pops);
            flow(next, h - pops + 1);
            break;
        }
        case op_classmember: {
            if (a > 3) bad("bad class in bytecode");
            int pops = 2 + static_cast<int>(a >> 1);
            take(pops + 1);
            flow(next, h - pops);
            break;
        }
        case op_foreach: {
            uint32_t slot = arg_a8(ins);
            if (static_cast<int>(slot) + 4 > h) bad("bad local in bytecode");
            long exit = next + arg_sb(ins);
            if (pc + 1 >= n || op_of(p->code[pc + 1]) != op_foreachgen || arg_a8(p->code[pc + 1]) != slot)
                bad("bad loop in bytecode");
            flow(exit, h);
            flow(next, h + 1); // a generator's value arrives for foreachgen
            flow(next + 1, h); // other containers skip it
            break;
        }
        case op_foreachgen: {
            take(1);
            uint32_t slot = arg_a8(ins);
            if (static_cast<int>(slot) + 4 > h - 1) bad("bad local in bytecode");
            flow(next + arg_sb(ins), h - 1);
            flow(next, h - 1);
            break;
        }
        case op_vargc:
            local(a);
            flow(next, h + 1);
            break;
        case op_incl:
        case op_pincl:
            local(arg_a8(ins));
            flow(next, h + 1);
            break;
        case op_addl:
            local(arg_a8(ins));
            flow(next, h);
            break;
        case op_closeupv:
        case op_line:
            flow(next, h);
            break;
        default: {
            int effect = op_effect[op];
            if (effect == 99) bad("bad instruction in bytecode");
            // pops: what the opcode consumes before pushing its result
            int pops = 0;
            switch (op) {
            case op_pop:
            case op_jmpf:
                pops = 1;
                break;
            case op_dup:
                pops = 1;
                break;
            case op_dup2:
                pops = 2;
                break;
            case op_set:
            case op_newslot:
                pops = 3;
                break;
            case op_delete_:
            case op_prepcall:
                pops = 2;
                break;
            case op_tslot:
                pops = 3;
                break;
            case op_apush:
                pops = 2;
                break;
            case op_neg:
            case op_not_:
            case op_bnot:
            case op_typeof_:
            case op_clone:
            case op_resume:
                pops = 1;
                break;
            case op_yield:
                pops = 1;
                break;
            case op_delegate:
                pops = 2;
                break;
            case op_incf:
            case op_pincf:
                pops = 2;
                break;
            default:
                if (effect == -1) pops = 2; // binary operators
                break;
            }
            take(pops);
            flow(next, h + effect);
            break;
        }
        }
    }
    for (const local_info& l : p->locals) {
        if (l.slot >= static_cast<uint32_t>(max) || l.name == nullptr) bad("bad local in bytecode");
    }
}

proto_obj* reader::proto(int depth)
{
    if (depth > max_depth) bad("bytecode nested too deep");
    proto_obj* p = proto_new(m_vm);
    p->source = str();
    p->name = str();
    p->line = static_cast<int32_t>(u32());
    p->params = u16();
    p->defaults = u16();
    p->max_stack = u16();
    p->varargs = u8();
    p->generator = u8();
    p->debug = u8();
    if (p->params < 1 || p->defaults >= p->params || p->varargs > 1 || p->generator > 1 || p->debug > 1 ||
        p->max_stack > 60000 || p->max_stack < p->params + p->varargs + 1)
        bad("bad function header in bytecode");
    uint32_t n = count(8);
    p->code.resize(n);
    for (uint32_t& c : p->code) c = u32();
    p->lines.resize(n);
    for (int32_t& l : p->lines) l = static_cast<int32_t>(u32());
    uint32_t nk = count(1);
    p->constants.resize(nk);
    for (value& k : p->constants) {
        switch (u8()) {
        case k_null:
            k = value();
            break;
        case k_int:
            k = value::make_int(static_cast<integer>(u32()));
            break;
        case k_real: {
            uint32_t bits = u32();
            real f;
            std::memcpy(&f, &bits, 4);
            k = value::make_real(f);
            break;
        }
        case k_bool:
            k = value::make_bool(u8() != 0);
            break;
        case k_string: {
            string_obj* s = str();
            if (s == nullptr) bad("bad constant in bytecode");
            k = value::make_obj(s);
            break;
        }
        default:
            bad("bad constant in bytecode");
        }
    }
    uint32_t nl = count(16);
    p->locals.resize(nl);
    for (local_info& l : p->locals) {
        l.name = str();
        l.start = u32();
        l.end = u32();
        l.slot = u32();
    }
    uint32_t nu = count(9);
    p->upvals.resize(nu);
    for (upval_desc& u : p->upvals) {
        u.source = u8();
        u.index = u32();
        u.name = str();
    }
    uint32_t np = count(20);
    p->protos.resize(np, nullptr);
    for (proto_obj*& q : p->protos) q = proto(depth + 1);
    verify(p);
    p->mcache.resize(p->constants.size());
    p->accounted =
        p->code.size() * 8 + p->constants.size() * sizeof(value) + p->locals.size() * sizeof(local_info);
    charge(m_vm->g, p->accounted);
    return p;
}

uint32_t crc32(const unsigned char* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

} // namespace

bool is_bytecode(const unsigned char* data, size_t len)
{
    return len >= 4 && std::memcmp(data, magic, 4) == 0;
}

bool write_bytecode(vm*, proto_obj* p, std::string& out)
{
    if (!p->upvals.empty()) return false; // outer variables cannot be saved
    writer w(out);
    out.append(reinterpret_cast<const char*>(magic), 4);
    w.u16(format_version);
    w.u8(sizeof(integer));
    w.u8(sizeof(real));
    if (!w.proto(p)) return false;
    out.append(reinterpret_cast<const char*>(trailer), 4);
    w.u32(crc32(reinterpret_cast<const unsigned char*>(out.data()), out.size()));
    return true;
}

proto_obj* read_bytecode(vm* v, const unsigned char* data, size_t len, std::string& err)
{
    try {
        if (len < 8) bad("truncated bytecode");
        const unsigned char* end = data + len - 4;
        uint32_t stored = static_cast<uint32_t>(end[0]) | static_cast<uint32_t>(end[1]) << 8 |
                          static_cast<uint32_t>(end[2]) << 16 | static_cast<uint32_t>(end[3]) << 24;
        if (crc32(data, len - 4) != stored) bad("damaged bytecode (checksum mismatch)");
        reader r(v, data, len - 4);
        if (!r.at(magic, 4)) bad("not Acorn bytecode");
        if (r.u16() != format_version) bad("unsupported bytecode version");
        if (r.u8() != sizeof(integer) || r.u8() != sizeof(real)) bad("bytecode for another number size");
        proto_obj* p = r.proto(0);
        if (!p->upvals.empty()) bad("bad upvalue in bytecode");
        if (!r.at(trailer, 4) || !r.done()) bad("bytecode has trailing data");
        return p;
    } catch (const load_error& e) {
        err = e.what;
        return nullptr;
    }
}

} // namespace engine::core
