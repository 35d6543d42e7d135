// Weak references from containers to collected objects, and strings that are
// dropped and made again, across collections.
local targets = []
local weaks = []
for (local i = 0; i < 100; i++) {
  local t = {id = i}
  targets.append(t)
  weaks.append(t.weakref())
}
for (local i = 0; i < 100; i += 2) targets[i] = null
collectgarbage()
local alive = 0, dead = 0
foreach (w in weaks) { if (w == null) dead++; else alive++ }
print(alive + " " + dead + "\n")            // expect: 50 50
local t = {}
t.w <- targets[1].weakref()
print(t.w.id + "\n")                         // expect: 1
targets[1] = null
collectgarbage()
print(t.w + "\n")                            // expect: null
for (local round = 0; round < 5; round++) {
  local made = []
  for (local i = 0; i < 1000; i++) made.append("piece" + (i * 7919 % 1000))
  collectgarbage()
  if (made[999] != "piece" + (999 * 7919 % 1000)) print("bad string\n")
}
local a = "pie" + "ce1", b = "piece" + 1
print((a == b) + " " + ({piece1 = "hit"}[b]) + "\n")  // expect: true hit
