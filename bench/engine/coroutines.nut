// Coroutine suspend/wakeup round trips.
local co = newthread(function(x) {
  local sum = 0
  while (true) {
    sum = (sum + x) & 0xFFFFFF
    x = suspend(sum)
  }
})
local r = co.call(1 & 31)
for (local i = 2; i <= 2000000; i++) r = co.wakeup(i & 31)
print(r + "\n")
