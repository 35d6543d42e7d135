// Locals captured inside a block stay separate per iteration however the
// block is left: continue, break, throw, return or a yield.
function show(fs) { local s = ""; foreach (f in fs) s += f() + ","; return s }
local a = []
for (local i = 0; i < 4; i++) {
  local j = i * 10
  a.append(@() j)
  if (i % 2 == 0) continue
  j += 1
}
print(show(a) + "\n")          // expect: 0,11,20,31,
local b = []
local k = 0
while (true) {
  local copy = k
  b.append(@() copy)
  if (++k == 3) break
}
print(show(b) + "\n")          // expect: 0,1,2,
local c = []
foreach (v in [1, 2, 3]) {
  try {
    local inside = v * 100
    c.append(@() inside)
    if (v == 2) throw "skip"
  } catch (e) {}
}
print(show(c) + "\n")          // expect: 100,200,300,
function collect() {
  local out = []
  for (local i = 0; i < 3; i++) {
    local held = "r" + i
    out.append(@() held)
    if (i == 2) return out
  }
}
print(show(collect()) + "\n")  // expect: r0,r1,r2,
function gen() {
  for (local i = 0; i < 3; i++) {
    local v = i + 5
    yield @() v
  }
}
local d = []
foreach (f in gen()) if (f != null) d.append(f)
print(show(d) + "\n")          // expect: 5,6,7,
local e = []
for (local i = 0; i < 3; i++) {
  local x = i
  switch (i) {
    case 0: e.append(@() x); continue
    case 1: e.append(@() x); break
    default: e.append(@() x)
  }
  x = -x
}
print(show(e) + "\n")          // expect: 0,-1,-2,
