-- Building long strings piece by piece: s += "item" + i + ";".
local total = 0
for round = 1, 50 do
  local s = ""
  for i = 0, 4999 do s = s .. ("item" .. (i + round) .. ";") end
  total = (total + #s + string.byte(s, #s - 1)) & 0xFFFFFF
end
print(total)
