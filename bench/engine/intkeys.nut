// Table insert and lookup with integer keys at a power-of-two stride
// (multiples of 65536), which defeats hashes that use the low bits.
local t = {}
local n = 50000
for (local i = 0; i < n; i++) t[i * 65536] <- i
local sum = 0
for (local pass = 0; pass < 4; pass++)
  for (local i = 0; i < n; i++) sum = (sum + t[i * 65536]) & 0xFFFFFF
print(sum + "\n")
