// Threads and generators run deep call chains on their own stacks, and hit
// the same recursion limit as the main chunk.
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) }
local t = newthread(depth)
print(t.call(5000) + "\n")                 // expect: 5000
function g() { yield depth(5000) }
print((resume g()) + "\n")                 // expect: 5000
local t2 = newthread(function() { local r = depth(3000); suspend(r); return depth(4000) })
print(t2.call() + " " + t2.wakeup() + "\n") // expect: 3000 4000
print(newthread(depth).call(100000) + "\n") // expect: 100000
function endless(n) { return endless(n + 1) + 1 }
local t3 = newthread(function() { return endless(0) })
local msg = "none"
try { t3.call() } catch (e) { msg = e }
print(msg + "\n")                          // expect: stack overflow
