// Functions are values: passed, returned, stored, compared.
function apply(f, v) { return f(v) }
print(apply(@(x) x + 1, 1) + "\n")   // expect: 2
function maker(n) { return function(x) { return x * n } }
print(maker(3)(4) + "\n")            // expect: 12
local table = {op = @(a) a * a}
print(table.op(5) + "\n")            // expect: 25
local list = [@() "a", @() "b"]
print(list[1]() + "\n")              // expect: b
local f = apply
print((f == apply) + "\n")           // expect: true
print(((@(x) x)(7)) + "\n")          // expect: 7
