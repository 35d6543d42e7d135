// Long strings of one length that differ in a single byte anywhere (start,
// middle, end, between any two others) stay distinct values and distinct
// table keys, and a copy built another way is the same key.
local plain = ""
for (local i = 0; i < 300; i++) plain += (i % 10).tostring()
local t = {}
local variants = []
for (local at = 0; at < plain.len(); at++) {
  local v = plain.slice(0, at) + "x" + plain.slice(at + 1)
  variants.append(v)
  t[v] <- at
}
print(t.len() + "\n")                                   // expect: 300
local same = 0
foreach (at, v in variants) if (v == plain) same++
print(same + "\n")                                      // expect: 0
local wrong = 0
foreach (at, v in variants) if (t[v] != at) wrong++
print(wrong + "\n")                                     // expect: 0
local rebuilt = ""
foreach (c in variants[150]) rebuilt += c.tochar()
print((rebuilt in t) + " " + t[rebuilt] + "\n")         // expect: true 150
print((variants[150] == variants[151]) + "\n")          // expect: false
