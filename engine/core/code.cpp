// The code emitter.

#include "engine/core/code.h"

namespace engine::core {

func_state::func_state(vm* v, func_state* parent, proto_obj* p) : m_vm(v), m_parent(parent), m_proto(p) {}

void func_state::adjust(int effect)
{
    m_depth += effect;
    if (m_depth > m_proto->max_stack) {
        if (m_depth > 60000) throw compile_error{"expression too complex", m_line, 0};
        m_proto->max_stack = static_cast<uint16_t>(m_depth);
    }
}

int func_state::emit_effect(opcode op, int32_t a, int effect)
{
    if (a > max_sa || a < -max_sa - 1) throw compile_error{"function too large", m_line, 0};
    m_proto->code.push_back(encode(op, a));
    m_proto->lines.push_back(m_line);
    adjust(effect);
    return here() - 1;
}

int func_state::emit(opcode op, int32_t a)
{
    return emit_effect(op, a, op_effect[op]);
}

int func_state::emit2(opcode op, uint32_t a, int32_t b, int effect)
{
    m_proto->code.push_back(encode2(op, a, b));
    m_proto->lines.push_back(m_line);
    adjust(effect);
    return here() - 1;
}

opcode func_state::last_op() const
{
    if (m_proto->code.empty() || m_last_target == here()) return op_nop;
    return op_of(m_proto->code.back());
}

// A value left by an assignment or an increment and then dropped: the
// store variant saves an instruction in statement position.
void func_state::emit_pop(int n)
{
    if (n <= 0) return;
    if (n == 1) {
        uint32_t& last = m_proto->code.back();
        switch (last_op()) {
        case op_setlocal:
            last = encode(op_storelocal, static_cast<int32_t>(arg_a(last)));
            adjust(-1);
            return;
        case op_incl:
        case op_pincl:
            last = encode2(op_addl, arg_a8(last), arg_sb(last));
            adjust(-1);
            return;
        default:
            break;
        }
        emit(op_pop);
        return;
    }
    emit_effect(op_popn, n, -n);
}

// A comparison followed by a conditional jump becomes one instruction.
int func_state::emit_jump(opcode op)
{
    if (op == op_jmpf) {
        opcode fused = op_nop;
        switch (last_op()) {
        case op_lt:
            fused = op_jlt;
            break;
        case op_le:
            fused = op_jle;
            break;
        case op_gt:
            fused = op_jgt;
            break;
        case op_ge:
            fused = op_jge;
            break;
        case op_eq:
            fused = op_jeq;
            break;
        case op_ne:
            fused = op_jne;
            break;
        default:
            break;
        }
        if (fused != op_nop) {
            m_proto->code.back() = encode(fused, 0);
            adjust(-1);
            return here() - 1;
        }
    }
    return emit(op, 0);
}

void func_state::patch_to(int at, int target)
{
    uint32_t& ins = m_proto->code[static_cast<size_t>(at)];
    int offset = target - (at + 1);
    opcode op = op_of(ins);
    if (op == op_foreach || op == op_foreachgen) {
        if (offset > 32767 || offset < -32768) throw compile_error{"loop too large", m_line, 0};
        ins = encode2(op, arg_a8(ins), offset);
    } else {
        if (op == op_jmp && offset < 0) op = op_loop; // a backward jump must check the interrupt
        ins = encode(op, offset);
    }
    if (target > m_last_target) m_last_target = target;
}

void func_state::patch_here(int at)
{
    patch_to(at, here());
}

void func_state::emit_loop(int target)
{
    int at = emit(op_loop, 0);
    patch_to(at, target);
}

int func_state::constant(const value& v)
{
    auto& ks = m_proto->constants;
    for (size_t i = 0; i < ks.size(); i++) {
        if (ks[i].type == v.type && ks[i].p == v.p && (v.type != vt::real || ks[i].f == v.f)) {
            if (v.type == vt::integer && ks[i].i != v.i) continue;
            return static_cast<int>(i);
        }
        if (i > 64) break; // long constant lists: accept duplicates
    }
    ks.push_back(v);
    return static_cast<int>(ks.size() - 1);
}

int func_state::string_constant(const std::string& s)
{
    auto it = m_string_consts.find(s);
    if (it != m_string_consts.end()) return it->second;
    m_proto->constants.push_back(value::make_obj(str_new(m_vm, s)));
    int k = static_cast<int>(m_proto->constants.size() - 1);
    m_string_consts.emplace(s, k);
    return k;
}

uint32_t func_state::declare_local(string_obj* name)
{
    uint32_t slot = static_cast<uint32_t>(m_depth - 1);
    local_info info{name, static_cast<uint32_t>(here()), 0xFFFFFFFFu, slot};
    m_proto->locals.push_back(info);
    m_actives.push_back({name, slot, static_cast<uint32_t>(m_proto->locals.size() - 1), false});
    return slot;
}

bool func_state::any_captured(size_t from) const
{
    for (size_t i = from; i < m_actives.size(); i++) {
        if (m_actives[i].captured) return true;
    }
    return false;
}

void func_state::close_locals(size_t keep)
{
    if (m_actives.size() <= keep) return;
    if (any_captured(keep)) emit(op_closeupv, static_cast<int32_t>(m_actives[keep].slot));
    int n = 0;
    while (m_actives.size() > keep) {
        m_proto->locals[m_actives.back().info].end = static_cast<uint32_t>(here());
        m_actives.pop_back();
        n++;
    }
    emit_pop(n);
}

int func_state::resolve_local(string_obj* name) const
{
    for (size_t i = m_actives.size(); i-- > 0;) {
        if (m_actives[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int func_state::add_upval(string_obj* name, uint8_t source, uint32_t index)
{
    auto& ups = m_proto->upvals;
    for (size_t i = 0; i < ups.size(); i++) {
        if (ups[i].source == source && ups[i].index == index && source != upval_free)
            return static_cast<int>(i);
    }
    ups.push_back({source, index, name});
    return static_cast<int>(ups.size() - 1);
}

int func_state::add_free_upval(string_obj* name)
{
    uint32_t ordinal = 0;
    for (const upval_desc& u : m_proto->upvals) ordinal += u.source == upval_free;
    return add_upval(name, upval_free, ordinal);
}

int func_state::resolve_upval(string_obj* name)
{
    auto& ups = m_proto->upvals;
    for (size_t i = 0; i < ups.size(); i++) {
        if (ups[i].name == name) return static_cast<int>(i);
    }
    if (m_parent == nullptr || m_free_only) return -1;
    int local = m_parent->resolve_local(name);
    if (local >= 0) {
        m_parent->m_actives[static_cast<size_t>(local)].captured = true;
        return add_upval(name, upval_local, m_parent->m_actives[static_cast<size_t>(local)].slot);
    }
    int up = m_parent->resolve_upval(name);
    if (up >= 0) return add_upval(name, upval_outer, static_cast<uint32_t>(up));
    return -1;
}

void func_state::finish()
{
    for (const active_local& a : m_actives) m_proto->locals[a.info].end = static_cast<uint32_t>(here());
    m_actives.clear();
    proto_obj* p = m_proto;
    p->max_stack = static_cast<uint16_t>(p->max_stack + 4);
    p->mcache.resize(p->constants.size());
    p->accounted = p->code.capacity() * 4 + p->lines.capacity() * 4 +
                   p->constants.capacity() * (sizeof(value) + sizeof(member_cache)) +
                   p->locals.capacity() * sizeof(local_info) + p->upvals.capacity() * sizeof(upval_desc) +
                   p->protos.capacity() * sizeof(void*);
    charge(m_vm->g, p->accounted);
}

} // namespace engine::core
