// Many slots: growth, deletion and lookups stay consistent.
local t = {}
for (local i = 0; i < 5000; i++) t["k" + i] <- i
print(t.len() + "\n")                  // expect: 5000
for (local i = 0; i < 5000; i += 2) delete t["k" + i]
print(t.len() + "\n")                  // expect: 2500
local ok = true
for (local i = 0; i < 5000; i++) {
  local has = ("k" + i) in t
  if (has != (i % 2 == 1)) ok = false
  if (has && t["k" + i] != i) ok = false
}
print(ok + "\n")                       // expect: true
local n = {}
for (local i = -1000; i < 1000; i++) n[i * 7] <- i
local s = 0
foreach (k, v in n) s += k - 7 * v
print(n.len() + " " + s + "\n")        // expect: 2000 0
for (local i = 0; i < 5000; i++) t["k" + i] <- -i
print(t.len() + " " + t.k4999 + "\n")  // expect: 5000 -4999
t.clear()
print(t.len() + "\n")                  // expect: 0
