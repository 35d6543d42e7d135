-- Calls of closures that update captured locals.
local function make()
  local count, total = 0, 0
  return function(d) count = count + 1; total = (total + d * count) & 0xFFFFFF; return total end
end
local fs = {make(), make(), make()}
local r = 0
for i = 0, 4999999 do r = fs[i % 3 + 1](i & 7) end
print(r)
