// Arithmetic, comparison, negation and text metamethods on classes.
class V {
  n = 0
  constructor(x) { n = x }
  function _add(o) { return V(n + (typeof o == "instance" ? o.n : o)) }
  function _sub(o) { return V(n - o.n) }
  function _mul(o) { return V(n * o) }
  function _div(o) { return V(n / o) }
  function _modulo(o) { return V(n % o) }
  function _unm() { return V(-n) }
  function _cmp(o) { return n < o.n ? -1 : (n > o.n ? 1 : 0) }
  function _tostring() { return "V(" + n + ")" }
}
local a = V(7), b = V(3)
print((a + b) + " " + (a - b) + " " + (a * 2) + " " + (a / 2) + " " + (a % 4) + "\n") // expect: V(10) V(4) V(14) V(3) V(3)
print((a + 1) + "\n")                            // expect: V(8)
print((-a) + "\n")                               // expect: V(-7)
print((a > b) + " " + (a < b) + " " + (a >= V(7)) + " " + (b <= a) + "\n") // expect: true false true true
print((V(1) == V(1)) + "\n")                     // expect: false
print(a.tostring() + "\n")                       // expect: V(7)
print(("text " + b) + "\n")                      // expect: text V(3)
local items = [V(5), V(1), V(3)]
items.sort()
local line = ""
foreach (v in items) line += v + ";"
print(line + "\n")                               // expect: V(1);V(3);V(5);
local acc = V(0)
acc += V(4)
print(acc + "\n")                                // expect: V(4)
