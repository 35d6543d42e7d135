// A million iterations that each leave a cycle of tables behind.
local kept = 0
for (local i = 0; i < 1000000; i++) {
  local a = {index = i}
  local b = {other = a}
  a.other <- b
  kept = (kept + a.other.other.index) & 0xFFFFFF
}
print(kept + "\n")
