// Calls of closures that update captured locals.
function make() {
  local count = 0, total = 0
  return function(d) { count++; total = (total + d * count) & 0xFFFFFF; return total }
}
local fs = [make(), make(), make()]
local r = 0
for (local i = 0; i < 5000000; i++) r = fs[i % 3](i & 7)
print(r + "\n")
