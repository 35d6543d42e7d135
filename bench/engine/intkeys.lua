-- Table insert and lookup with integer keys at a power-of-two stride
-- (multiples of 65536), which defeats hashes that use the low bits.
local t = {}
local n = 50000
for i = 0, n - 1 do t[i * 65536] = i end
local sum = 0
for pass = 0, 3 do
  for i = 0, n - 1 do sum = (sum + t[i * 65536]) & 0xFFFFFF end
end
print(sum)
