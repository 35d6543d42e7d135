-- Coroutine suspend/wakeup round trips.
local co = coroutine.create(function(x)
  local sum = 0
  while true do
    sum = (sum + x) & 0xFFFFFF
    x = coroutine.yield(sum)
  end
end)
local r = 0
for i = 1, 2000000 do
  local ok, v = coroutine.resume(co, i & 31)
  r = v
end
print(r)
