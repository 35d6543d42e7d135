// Table insert and lookup with 100k string keys.
local n = 100000
local keys = array(n)
for (local i = 0; i < n; i++) keys[i] = "key" + i
local sum = 0
for (local round = 1; round <= 2; round++) {
  local t = {}
  for (local i = 0; i < n; i++) t[keys[i]] <- i + 1
  for (local pass = 1; pass <= 3; pass++) {
    for (local i = 0; i < n; i++) sum = (sum + t[keys[i]]) & 0xFFFFFFF
  }
}
print(sum + "\n")
