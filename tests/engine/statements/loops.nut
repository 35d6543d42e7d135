// while, do-while, for with every part optional, break and continue.
local i = 0, s = ""
while (i < 5) { i++; if (i == 2) continue; s += i }
print(s + "\n")                // expect: 1345
local runs = 0
do { runs++ } while (false)
print(runs + "\n")             // expect: 1
local j = 10
do { j-- } while (j > 5)
print(j + "\n")                // expect: 5
local n = 0
for (;;) { if (++n == 3) break }
print(n + "\n")                // expect: 3
local k = 0
for (; k < 4;) k++
print(k + "\n")                // expect: 4
local pairs = ""
for (local a = 0, b = 10; a < 3; a++, b--) pairs += a + ":" + b + " "
print(pairs + "|\n")           // expect: 0:10 1:9 2:8 |
local found = null
for (local r = 0; r < 5; r++) {
  for (local c = 0; c < 5; c++) {
    if (r * c == 6) { found = r + "," + c; break }
  }
  if (found) break
}
print(found + "\n")            // expect: 2,3
local count = 0
for (local q = 0; q < 100000; q++) count += q & 1
print(count + "\n")            // expect: 50000
