// 2.2 varargs: vargc and vargv[i].
function sum(...) {
  local s = 0
  for (local i = 0; i < vargc; i++) s += vargv[i]
  return s
}
print(sum(1, 2, 3) + " " + sum() + "\n")   // expect: 6 0
function first(a, ...) { return vargc > 0 ? vargv[0] : "none" }
print(first(1) + " " + first(1, "x") + "\n") // expect: none x
function count(...) { return vargc }
print(count(1, 2, 3, 4) + "\n")            // expect: 4
