// Array push and sort of 200k integers.
local seed = 42
local check = 0
for (local round = 1; round <= 3; round++) {
  local a = []
  for (local i = 0; i < 200000; i++) {
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    a.push(seed)
  }
  a.sort()
  check = (check + a[0] % 1000 + a[100000] % 1000 + a[199999] % 1000) & 0xFFFFFF
}
print(check + "\n")
