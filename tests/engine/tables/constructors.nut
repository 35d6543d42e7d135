// Table constructor forms.
local t = {a = 1, b = 2}
print(t.a + t.b + "\n")               // expect: 3
local spaced = {a = 1 b = 2 c = 3}
print(spaced.len() + "\n")            // expect: 3
local lines = {
  x = 1
  y = 2
}
print(lines.y + "\n")                 // expect: 2
local trailing = {p = 1, q = 2,}
print(trailing.len() + "\n")          // expect: 2
local k = "dyn"
local computed = {[k + "amic"] = 7, [1] = "one", [2.5] = "float"}
print(computed.dynamic + " " + computed[1] + " " + computed[2.5] + "\n") // expect: 7 one float
local methods = {
  n = 10
  function get() { return n }
  function twice(x) { return x * 2 }
}
print(methods.get() + " " + methods.twice(4) + "\n") // expect: 10 8
local json = {"name": "rom", "size": 32}
print(json.name + " " + json.size + "\n") // expect: rom 32
local dup = {a = 1, a = 2}
print(dup.a + " " + dup.len() + "\n") // expect: 2 1
local nested = {inner = {deeper = {value = "deep"}}}
print(nested.inner.deeper.value + "\n") // expect: deep
print({}.len() + "\n")                // expect: 0
