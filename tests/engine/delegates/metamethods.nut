// Metamethods on tables through their delegate.
::vec <- {
  function _add(o) { local r = {x = x + o.x}; r.setdelegate(::vec); return r }
  function _get(k) { if (k == "magic") return 42; throw null }
  function _set(k, v) { print("set " + k + " = " + v + "\n") }
  function _call(env, a, b) { return a * b }
  function _tostring() { return "vec(" + x + ")" }
  function _nexti(prev) { return prev == null ? "never" : null }
}
local a = {x = 1}
a.setdelegate(vec)
local b = {x = 2}
b.setdelegate(vec)
print((a + b).x + "\n")          // expect: 3
print((a + b) + "\n")            // expect: vec(3)
print(a.magic + "\n")            // expect: 42
try { print(a.other) } catch (e) { print(e + "\n") } // expect: the index 'other' does not exist
a.nothere = 9                    // expect: set nothere = 9
print(a(6, 7) + "\n")            // expect: 42
print(a + "\n")                  // expect: vec(1)
local keys = ""
foreach (k, v in a) keys += k    // _nexti on a table delegate is not used by foreach
print(keys + "\n")               // expect: x
