-- Array push and sort of 200k integers.
local seed = 42
local check = 0
for round = 1, 3 do
  local a = {}
  for i = 1, 200000 do
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    a[#a + 1] = seed
  end
  table.sort(a)
  check = (check + a[1] % 1000 + a[100001] % 1000 + a[200000] % 1000) & 0xFFFFFF
end
print(check)
