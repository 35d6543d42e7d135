// Tail calls to natives, to methods, with varargs and default parameters, and through try.
function toNative(x) { return x.tostring() }
print(toNative(42) + "\n")                        // expect: 42
local obj = {
  n = 0
  function step(k) { if (k == 0) return n; n++; return this.step(k - 1) }
}
print(obj.step(50000) + "\n")                     // expect: 50000
function spread(...) { return vargv.len() }
function toVararg(a) { return spread(a, a, a) }
print(toVararg(1) + "\n")                         // expect: 3
function withDefault(a, b = 5) { return a + b }
function toDefault(a) { return withDefault(a) }
print(toDefault(1) + "\n")                        // expect: 6
function insideTry(n) {
  try { return n == 0 ? "bottom" : insideTry(n - 1) } catch (e) { return "caught" }
}
print(insideTry(500) + "\n")                      // expect: bottom
function lam(n) { return n == 0 ? "lambda done" : (@(m) lam(m))(n - 1) }
print(lam(300) + "\n")                            // expect: lambda done
function toClass() { local K = class { v = 9 }; return K() }
print(toClass().v + "\n")                         // expect: 9
function toGenerator() { local g = function() { yield "from gen" }; return g() }
print((resume toGenerator()) + "\n")              // expect: from gen
function loopForever(n) { if (n == 0) return "deep tail"; return loopForever(n - 1) }
print(loopForever(300000) + "\n")                 // expect: deep tail
