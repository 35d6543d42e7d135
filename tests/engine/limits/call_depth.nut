// Deep recursion runs to 100000 nested calls; unbounded recursion ends in
// a "stack overflow" that can be caught.
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) }
print(depth(100000) + "\n")                     // expect: 100000
function wide(n) { local a = 1, b = 2, c = 3, d = 4, e = 5; return n == 0 ? a : wide(n - 1) + b - 2 }
print(wide(100000) + "\n")                      // expect: 1
class C { function m(n) { return n == 0 ? 0 : 1 + m(n - 1) } }
print(C().m(100000) + "\n")                     // expect: 100000
function endless(n) { return endless(n + 1) + 1 }
local msg = "none"
try { endless(0) } catch (e) msg = e
print(msg + "\n")                               // expect: stack overflow
print(depth(10) + "\n")                         // expect: 10
