// 3.x varargs: extra arguments arrive in the array vargv.
function count(a, ...) { return vargv.len() }
print(count(1) + " " + count(1, 2, 3) + "\n") // expect: 0 2
function sum(...) {
  local s = 0
  foreach (v in vargv) s += v
  return s
}
print(sum() + " " + sum(1, 2, 3, 4) + "\n")   // expect: 0 10
function pick(...) { return vargv[1] }
print(pick("a", "b", "c") + "\n")             // expect: b
print(typeof sum.getinfos() + "\n")           // expect: table
try { count() } catch (e) { print(e + "\n") } // expect: wrong number of parameters (1 passed, at least 2 required)
local lam = @(...) vargv.len()
print(lam(1, 2) + "\n")                       // expect: 2
function forward(...) {
  local args = [this]
  args.extend(vargv)
  return sum.acall(args)
}
print(forward(5, 6) + "\n")                   // expect: 11
function defaultsAndRest(a, b = 2, ...) { return a + b + vargv.len() }
print(defaultsAndRest(1) + " " + defaultsAndRest(1, 1, 9, 9) + "\n") // expect: 3 4
