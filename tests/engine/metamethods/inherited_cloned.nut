// _inherited runs on the new class with its attributes; _cloned runs on the
// copy of an instance or of a table whose delegate has it.
class B {
  function _inherited(attr) {
    ::print("inherited " + (this.getbase() == B) + " " + typeof attr + " " + (attr == null ? 0 : attr.len()) + "\n")
    this.extra <- 5
  }
}
class D1 extends B {}                   // expect: inherited true null 0
class D2 extends B </ a = 1, b = 2 /> {} // expect: inherited true table 2
print(D2.extra + "\n")                  // expect: 5
local d = { _cloned = function(o) { ::print("cloned " + o.x + " " + this.x + "\n"); this.x = 10 } }
local t = {x = 1}.setdelegate(d)
local c = clone t                       // expect: cloned 1 1
print(t.x + " " + c.x + " " + (c.getdelegate() == d) + "\n") // expect: 1 10 true
local plain = clone {y = 2}
print(plain.y + "\n")                   // expect: 2
class K { n = 0; function _cloned(o) { n = o.n + 1 } }
local k = K()
print((clone k).n + "\n")               // expect: 1
