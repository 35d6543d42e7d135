// Many round trips between two coroutines and the main chunk.
local producer = newthread(function(n) {
  for (local i = 0; i < n; i++) suspend(i)
  return -1
})
local sum = 0
local v = producer.call(10000)
while (v != -1) { sum += v; v = producer.wakeup() }
print(sum + "\n")              // expect: 49995000
local threads = []
for (local i = 0; i < 100; i++) {
  local t = newthread(function(x) { local y = suspend(x); return x + y })
  t.call(i)
  threads.append(t)
}
local total = 0
foreach (t in threads) total += t.wakeup(1)
print(total + "\n")            // expect: 5050
