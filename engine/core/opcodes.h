// The instruction set. The VM is a stack machine: a frame's slots start
// with `this`, the parameters and the locals, and expression temporaries are
// pushed above them. An instruction is 32 bits: the opcode in the low byte
// and a 24-bit operand A (signed where it is a jump offset), or an 8-bit A
// and a 16-bit B. Jump offsets count from the next instruction.
#pragma once

#include <cstdint>

namespace engine::core {

// X(name, stack effect): the effect is what the instruction does to the
// stack height; 99 marks the ones whose effect depends on the operand.
#define ACORN_OPCODES(X)                                                                                     \
    X(nop, 0)          /* nothing */                                                                         \
    X(null, 1)         /* push null */                                                                       \
    X(true_, 1)        /* push true */                                                                       \
    X(false_, 1)       /* push false */                                                                      \
    X(int_, 1)         /* push the integer sA */                                                             \
    X(const_, 1)       /* push constant A */                                                                 \
    X(pop, -1)         /* drop the top */                                                                    \
    X(popn, 99)        /* drop A values */                                                                   \
    X(dup, 1)          /* push a copy of the top */                                                          \
    X(dup2, 2)         /* a b -> a b a b */                                                                  \
    X(getlocal, 1)     /* push slot A */                                                                     \
    X(setlocal, 0)     /* slot A = top, which stays */                                                       \
    X(storelocal, -1)  /* slot A = pop */                                                                    \
    X(getupv, 1)       /* push upvalue A */                                                                  \
    X(setupv, 0)       /* upvalue A = top, which stays */                                                    \
    X(getglobal, 1)    /* push this[K[A]], else root[K[A]] */                                                \
    X(setglobal, 0)    /* the existing this/root slot K[A] = top */                                          \
    X(root, 1)         /* push the root table */                                                             \
    X(get, -1)         /* obj key -> obj[key] */                                                             \
    X(getk, 0)         /* obj -> obj[K[A]] */                                                                \
    X(set, -2)         /* obj key val -> val, assigning obj[key] */                                          \
    X(setk, -1)        /* obj val -> val, assigning obj[K[A]] */                                             \
    X(newslot, -2)     /* obj key val -> val, creating obj[key] (<-) */                                      \
    X(delete_, -1)     /* obj key -> the removed value */                                                    \
    X(prepcall, 0)     /* obj key -> obj[key] obj (a method call) */                                         \
    X(prepcallk, 1)    /* obj -> obj[K[A]] obj */                                                            \
    X(call, 99)        /* f this args (A values from this on) -> result */                                   \
    X(tailcall, 99)    /* as call, replacing the current frame */                                            \
    X(return_, -1)     /* return the top */                                                                  \
    X(returnnull, 0)   /* return null */                                                                     \
    X(add, -1)         /* a b -> a + b */                                                                    \
    X(sub, -1)         /* a b -> a - b */                                                                    \
    X(mul, -1)         /* a b -> a * b */                                                                    \
    X(div, -1)         /* a b -> a / b */                                                                    \
    X(mod, -1)         /* a b -> a % b */                                                                    \
    X(band, -1)        /* a b -> a & b */                                                                    \
    X(bor, -1)         /* a b -> a | b */                                                                    \
    X(bxor, -1)        /* a b -> a ^ b */                                                                    \
    X(shl, -1)         /* a b -> a << b */                                                                   \
    X(shr, -1)         /* a b -> a >> b (arithmetic) */                                                      \
    X(ushr, -1)        /* a b -> a >>> b (logical) */                                                        \
    X(eq, -1)          /* a b -> a == b */                                                                   \
    X(ne, -1)          /* a b -> a != b */                                                                   \
    X(lt, -1)          /* a b -> a < b */                                                                    \
    X(le, -1)          /* a b -> a <= b */                                                                   \
    X(gt, -1)          /* a b -> a > b */                                                                    \
    X(ge, -1)          /* a b -> a >= b */                                                                   \
    X(cmp3, -1)        /* a b -> a <=> b */                                                                  \
    X(in, -1)          /* key obj -> key in obj */                                                           \
    X(instanceof, -1)  /* obj cls -> obj instanceof cls */                                                   \
    X(neg, 0)          /* a -> -a */                                                                         \
    X(not_, 0)         /* a -> !a */                                                                         \
    X(bnot, 0)         /* a -> ~a */                                                                         \
    X(typeof_, 0)      /* a -> typeof a */                                                                   \
    X(clone, 0)        /* a -> clone a */                                                                    \
    X(jmp, 0)          /* pc += sA */                                                                        \
    X(loop, 0)         /* pc += sA backwards; checks the interrupt */                                        \
    X(jmpf, -1)        /* pop; pc += sA when it is false */                                                  \
    X(jmpt, -1)        /* pop; pc += sA when it is true */                                                   \
    X(andjmp, 0)       /* false top: pc += sA keeping it; else pop (&&) */                                   \
    X(orjmp, 0)        /* true top: pc += sA keeping it; else pop (||) */                                    \
    X(newtable, 1)     /* push a new table sized for A slots */                                              \
    X(newarray, 1)     /* push a new array with room for A values */                                         \
    X(tslot, -2)       /* tbl key val -> tbl, creating tbl[key] */                                           \
    X(apush, -1)       /* arr val -> arr, appending val */                                                   \
    X(closure, 99)     /* defaults and free values -> closure of proto A */                                  \
    X(newclass, 99)    /* [base] [attrs] -> class; A: 1 base, 2 attrs */                                     \
    X(classmember, 99) /* cls key val [attrs] -> cls; A: 1 static, 2 attrs */                                \
    X(pushtrap, 0)     /* enter a try block whose catch is at pc + sA */                                     \
    X(poptrap, 0)      /* leave A try blocks */                                                              \
    X(throw_, -1)      /* raise the popped value */                                                          \
    X(closeupv, 0)     /* close the upvalues of slots A and above */                                         \
    X(foreach, 0)      /* step the iteration in slots A..A+3; done: pc += sB */                              \
    X(foreachgen, 0)   /* take a generator's value into slot A+3; dead: pc += sB */                          \
    X(yield, -1)       /* suspend the generator, handing out the popped value */                             \
    X(resume, 0)       /* gen -> the value it yields or returns */                                           \
    X(getbase, 1)      /* push the base class of the method's class */                                       \
    X(delegate, -1)    /* d t -> t, with d made t's delegate (2.2) */                                        \
    X(vargc, 1)        /* push the number of values in vargv (slot A) */                                     \
    X(incl, 1)         /* slot A += sB, push the new value */                                                \
    X(pincl, 1)        /* push slot A, then slot A += sB */                                                  \
    X(addl, 0)         /* slot A += sB */                                                                    \
    X(incf, -1)        /* obj key -> obj[key] += sA, the new value */                                        \
    X(pincf, -1)       /* obj key -> the old obj[key], then += sA */                                         \
    X(jlt, -2)         /* a b: pc += sA unless a < b (a fused lt + jmpf) */                                  \
    X(jle, -2)         /* a b: pc += sA unless a <= b */                                                     \
    X(jgt, -2)         /* a b: pc += sA unless a > b */                                                      \
    X(jge, -2)         /* a b: pc += sA unless a >= b */                                                     \
    X(jeq, -2)         /* a b: pc += sA unless a == b */                                                     \
    X(jne, -2)         /* a b: pc += sA unless a != b */                                                     \
    X(line, 0)         /* line A begins: the debug hook's line event */

enum opcode : uint8_t {
#define ACORN_OP_ENUM(name, effect) op_##name,
    ACORN_OPCODES(ACORN_OP_ENUM)
#undef ACORN_OP_ENUM
        op_count
};

inline constexpr int8_t op_effect[] = {
#define ACORN_OP_EFFECT(name, effect) effect,
    ACORN_OPCODES(ACORN_OP_EFFECT)
#undef ACORN_OP_EFFECT
};

inline constexpr const char* op_names[] = {
#define ACORN_OP_NAME(name, effect) #name,
    ACORN_OPCODES(ACORN_OP_NAME)
#undef ACORN_OP_NAME
};

inline uint32_t encode(opcode op, int32_t a)
{
    return static_cast<uint32_t>(op) | (static_cast<uint32_t>(a) << 8);
}
inline uint32_t encode2(opcode op, uint32_t a, int32_t b)
{
    return static_cast<uint32_t>(op) | ((a & 0xFF) << 8) | (static_cast<uint32_t>(b) << 16);
}
inline opcode op_of(uint32_t i)
{
    return static_cast<opcode>(i & 0xFF);
}
inline uint32_t arg_a(uint32_t i)
{
    return i >> 8;
}
inline int32_t arg_sa(uint32_t i)
{
    return static_cast<int32_t>(i) >> 8;
}
inline uint32_t arg_a8(uint32_t i)
{
    return (i >> 8) & 0xFF;
}
inline int32_t arg_sb(uint32_t i)
{
    return static_cast<int32_t>(i) >> 16;
}

inline constexpr int32_t max_sa = (1 << 23) - 1;

} // namespace engine::core
