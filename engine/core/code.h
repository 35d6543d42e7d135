// The code emitter: the state of one function being compiled - its
// instructions, constants, locals and scopes, loops and try blocks - and
// the emission helpers the parser drives. It tracks the stack height of
// every instruction so that each frame knows how many slots it needs.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/lexer.h"
#include "engine/core/opcodes.h"

namespace engine::core {

struct active_local {
    string_obj* name;
    uint32_t slot;
    uint32_t info; // index in proto->locals
    bool captured; // an inner function refers to it
};

// A loop or switch that break (and, for loops, continue) can leave.
struct breakable {
    bool is_loop;
    int depth;     // stack height to leave it at
    int traps;     // try blocks open outside it
    size_t locals; // active locals outside it
    std::vector<int> breaks;
    std::vector<int> continues;
};

class func_state {
public:
    func_state(vm* v, func_state* parent, proto_obj* p);

    vm* m_vm;
    func_state* m_parent;
    // A 2.2 function with a free-variable list, and every function inside
    // it, takes nothing else from the enclosing functions: other names are
    // looked up in `this` and the root, as 2.2 does.
    bool m_free_only = false;
    proto_obj* m_proto;
    std::vector<active_local> m_actives;
    std::vector<breakable> m_breakables;
    int m_depth = 0;        // current stack height above the base
    int m_traps = 0;        // try blocks open
    int m_line = 1;         // line stamped on emitted instructions
    int m_last_target = -1; // last instruction index a jump lands on
    int m_hook_line = -1;   // line of the last op_line
    std::unordered_map<std::string, int> m_string_consts;

    int here() const { return static_cast<int>(m_proto->code.size()); }
    // Emits an instruction with its stack effect (the opcode's, unless given).
    int emit(opcode op, int32_t a = 0);
    int emit_effect(opcode op, int32_t a, int effect);
    int emit2(opcode op, uint32_t a, int32_t b, int effect);
    void emit_pop(int n = 1);
    // Jumps: emit with a placeholder, patch once the target is known.
    int emit_jump(opcode op);
    void patch_to(int at, int target);
    void patch_here(int at);
    void emit_loop(int target);
    void mark_target() { m_last_target = here(); }
    opcode last_op() const;
    int last_index() const { return here() - 1; }

    int constant(const value& v);
    int string_constant(const std::string& s);

    // Locals: declare at the current top of stack (the value is already there).
    uint32_t declare_local(string_obj* name);
    void close_locals(size_t keep); // ends locals past `keep`, popping them
    int resolve_local(string_obj* name) const;
    int resolve_upval(string_obj* name);
    int add_free_upval(string_obj* name);
    bool any_captured(size_t from) const;

    void adjust(int effect);
    void finish();

private:
    int add_upval(string_obj* name, uint8_t source, uint32_t index);
};

} // namespace engine::core
