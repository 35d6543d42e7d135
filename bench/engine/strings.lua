-- Repeated string building with slicing and searching.
local total = 0
for round = 1, 10000 do
  local s = ""
  for i = 0, 99 do s = s .. tostring(i + round) end
  local pos = string.find(s, "99", 1, true)
  if pos then total = total + pos - 1 end
  local sub = string.sub(s, 11, 40)
  total = (total + #s + #sub + (string.find(sub, "5", 1, true) or 0)) & 0xFFFFFF
end
print(total)
