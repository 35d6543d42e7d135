// Building long strings piece by piece: s += "item" + i + ";".
local total = 0
for (local round = 1; round <= 50; round++) {
  local s = ""
  for (local i = 0; i < 5000; i++) s += "item" + (i + round) + ";"
  total = (total + s.len() + s[s.len() - 2]) & 0xFFFFFF
}
print(total + "\n")
