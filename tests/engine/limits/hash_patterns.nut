// Keys that collide under weak hash functions still insert and look up fast.
function rep(s, n) { local out = ""; for (local i = 0; i < n; i++) out += s; return out }
local t = {}
local n = 10000
for (local i = 0; i < n; i++) t[i * 65536] <- i
local ok = t.len() == n
for (local i = 0; i < n; i++) if (t[i * 65536] != i) ok = false
print("multiples of 65536: " + ok + "\n")    // expect: multiples of 65536: true
local f = {}
for (local i = 0; i < 20000; i++) f[i * 1024.0] <- i
ok = f.len() == 20000 && f[1024.0 * 19999] == 19999
print("round floats: " + ok + "\n")          // expect: round floats: true
local head = rep("x", 300), tail = rep("y", 300)
local s = {}
for (local i = 0; i < 20000; i++) s[head + (i % 10) + (i / 10) + tail] <- i
ok = s.len() == 20000
for (local i = 0; i < 20000; i += 7) if (s[head + (i % 10) + (i / 10) + tail] != i) ok = false
print("long similar strings: " + ok + "\n")  // expect: long similar strings: true
