-- Table insert and lookup with 100k string keys.
local n = 100000
local keys = {}
for i = 0, n - 1 do keys[i + 1] = "key" .. i end
local sum = 0
for round = 1, 2 do
  local t = {}
  for i = 1, n do t[keys[i]] = i end
  for pass = 1, 3 do
    for i = 1, n do sum = (sum + t[keys[i]]) & 0xFFFFFFF end
  end
end
print(sum)
