// Generated functions that stress the compiler: many constants, locals,
// parameters, captured variables, long jumps, big literals and switches.
function join(parts) {  // pairwise, so long sources build in n log n
  if (parts.len() == 0) return ""
  while (parts.len() > 1) {
    local next = []
    for (local i = 0; i < parts.len(); i += 2)
      next.append(i + 1 < parts.len() ? parts[i] + parts[i + 1] : parts[i])
    parts = next
  }
  return parts[0]
}
function rep(s, n) { local out = ""; while (n > 0) { if (n & 1) out += s; s += s; n = n >> 1 } return out }
function run(name, src) {
  local result
  try { result = compilestring(src, name)() } catch (e) { result = "error: " + e }
  print(name + ": " + result + "\n")
}
// 2000 distinct string constants in one function.
local p = ["local n = 0\n"]
for (local i = 0; i < 2000; i++) p.append("if (\"k" + i + "\".len() > 0) n++\n")
run("constants", join(p) + "return n")                                  // expect: constants: 2000
// 3000 distinct integer and float constants.
p = ["local s = 0, f = 0.0\n"]
for (local i = 0; i < 3000; i++) p.append("s += " + (i + 100000) + "; f = " + i + ".5\n")
run("numbers", join(p) + "return s + \" \" + f")                        // expect: numbers: 304498500 2999.5
// 200 locals alive at once.
p = []
for (local i = 0; i < 200; i++) p.append("local v" + i + " = " + i + "\n")
run("locals", join(p) + "return v0 + v99 + v199")                       // expect: locals: 298
// 60 parameters.
local plist = [], alist = []
for (local i = 0; i < 60; i++) { plist.append((i ? ", p" : "p") + i); alist.append((i ? ", " : "") + i) }
run("parameters", "function f(" + join(plist) + ") { return p0 + p30 + p59 }\nreturn f(" + join(alist) + ")") // expect: parameters: 89
// A closure capturing 100 enclosing locals.
p = []
local sum = []
for (local i = 0; i < 100; i++) { p.append("local u" + i + " = " + i + "\n"); sum.append((i ? " + u" : "u") + i) }
run("upvalues", join(p) + "local f = function() { return " + join(sum) + " }\nu50 = 1050\nreturn f()") // expect: upvalues: 5950
// A loop whose body is longer than 32767 instructions.
run("long loop", "local x = 0\nfor (local i = 0; i < 3; i++) {\n" + rep("x += 1\n", 40000) + "}\nreturn x") // expect: long loop: 120000
// A long if/else jump.
run("long if", "local y = 0\nif (y == 1) {\n" + rep("y += 2\n", 40000) + "} else { y = 7 }\nreturn y") // expect: long if: 7
// A deeply nested right-leaning expression.
run("nested expression", "local a = 1\nreturn " + rep("a + (", 150) + "a" + rep(")", 150)) // expect: nested expression: 151
// An array literal of 70000 elements and a table literal of 3000 slots.
p = ["local a = ["]
for (local i = 0; i < 70000; i++) p.append((i ? ", " : "") + i)
run("array literal", join(p) + "]\nreturn a.len() + a[69999]")         // expect: array literal: 139999
p = ["local t = {"]
for (local i = 0; i < 3000; i++) p.append("k" + i + " = " + i + "\n")
run("table literal", join(p) + "}\nreturn t.len() + t.k2999")          // expect: table literal: 5999
// A switch with 1000 cases.
p = ["local v = 777, r = 0\nswitch (v) {\n"]
for (local i = 0; i < 1000; i++) p.append("case " + i + ": r = " + (i * 2) + "; break\n")
run("switch", join(p) + "}\nreturn r")                                  // expect: switch: 1554
// A class with 500 members.
p = ["class Big {\n"]
for (local i = 0; i < 500; i++) p.append("m" + i + " = " + i + "\n")
run("class members", join(p) + "}\nlocal b = Big()\nreturn b.m0 + b.m499") // expect: class members: 499
