// One call site meeting many classes: each lookup finds its own class's
// member, whatever the site saw before.
class A { v = "A.v"; function who() { return "A" } }
class B { pad = 0; v = "B.v"; function who() { return "B" } }
class C extends A { function who() { return "C/" + base.who() } }
class D { who = "field, not method"; v = null; constructor() { v = "D.v" } }
class E { static v = "E.static"; function who() { return "E" } }
class F { function _get(k) { return "F._get(" + k + ")" } function who() { return "F" } }
local objs = [A(), B(), C(), D(), E(), F(), {who = @() "table", v = "T.v"}, A(), C()]
local line = ""
for (local round = 0; round < 3; round++)
  foreach (o in objs) line += (typeof o.who == "function" ? o.who() : o.who) + " " + o.v + ";"
print(line.slice(0, line.len() / 3) + "\n")
// expect: A A.v;B B.v;C/A A.v;field, not method D.v;E E.static;F F._get(v);table T.v;A A.v;C/A A.v;
print((line.slice(0, line.len() / 3) + line.slice(0, line.len() / 3) + line.slice(0, line.len() / 3) == line) + "\n") // expect: true
function read(o) { return o.value }
local total = 0
for (local i = 0; i < 300; i++) {
  local K = class { value = 0 }
  local k = K()
  k.value = i
  total += read(k)
  if (i % 50 == 0) collectgarbage()
}
print(total + "\n")  // expect: 44850
local Shape1 = class { a = 1; b = 2 }
local Shape2 = class { b = 20; a = 10 }
function sum(o) { return o.a * 100 + o.b }
print(sum(Shape1()) + " " + sum(Shape2()) + " " + sum(Shape1()) + "\n") // expect: 102 1020 102
local inst = Shape1()
inst.a = 5
print(sum(inst) + " " + sum(Shape1()) + "\n") // expect: 502 102
