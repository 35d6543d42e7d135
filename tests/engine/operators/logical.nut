// && and || return one of their operands and short-circuit.
print((null || "x") + "\n")      // expect: x
print((0 && 2) + "\n")           // expect: 0
print((1 && 2) + "\n")           // expect: 2
print(("a" || "b") + "\n")       // expect: a
print((false || null) + "\n")    // expect: null
print((null && error_if_called()) + "\n") // expect: null
local calls = 0
function side() { calls++; return true }
local r = true || side()
r = false && side()
r = false || side()
print(calls + "\n")              // expect: 1
print((1 && 0 || "z") + "\n")    // expect: z
print((true && false || true) + "\n") // expect: true
