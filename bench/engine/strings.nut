// Repeated string building with slicing and searching.
local total = 0
for (local round = 1; round <= 10000; round++) {
  local s = ""
  for (local i = 0; i < 100; i++) s += (i + round).tostring()
  local pos = s.find("99")
  if (pos != null) total = total + pos
  local sub = s.slice(10, 40)
  local five = sub.find("5")
  total = (total + s.len() + sub.len() + (five == null ? 0 : five + 1)) & 0xFFFFFF
}
print(total + "\n")
