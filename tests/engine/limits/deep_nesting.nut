// Deeply nested source either compiles or is refused with an error; it never crashes.
function rep(s, n) {
  local out = ""
  while (n > 0) {
    if (n & 1) out += s
    s += s
    n = n >> 1
  }
  return out
}
foreach (depth in [100, 10000, 100000]) {
  local src = "return " + rep("(", depth) + "1" + rep(")", depth)
  local result = "refused"
  try { result = compilestring(src)() } catch (e) {}
  if (depth == 100) print(result + "\n")
}
// expect: 1
try { compilestring("return " + rep("[", 50000) + rep("]", 50000)) } catch (e) {}
try { compilestring(rep("{", 50000) + rep("}", 50000)) } catch (e) {}
try { compilestring("return " + rep("-", 100000) + "1") } catch (e) {}
try { compilestring("return " + rep("function() { return ", 20000) + "1" + rep("}", 20000)) } catch (e) {}
print("survived\n")  // expect: survived
