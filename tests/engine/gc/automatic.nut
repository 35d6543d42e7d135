// Cycles are reclaimed while the script runs, without collectgarbage():
// after 200000 cycles, an explicit collection finds only the recent ones.
for (local i = 0; i < 200000; i++) {
  local a = {}, b = [a]
  a.b <- b
}
local leftover = collectgarbage()
print((leftover < 100000) + "\n")   // expect: true
