// collectgarbage() frees unreachable cycles and returns how many objects it freed.
local keep = []
for (local i = 0; i < 100; i++) {
  local a = {}, b = [a]
  a.back <- b
  keep.append(a)
}
keep = null
local freed = collectgarbage()
print(typeof freed + " " + (freed >= 200) + "\n")  // expect: integer true
print((collectgarbage() >= 0) + "\n")              // expect: true
