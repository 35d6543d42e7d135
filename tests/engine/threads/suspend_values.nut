// suspend() without a value hands the caller the thread's this; wakeup() without one gives null.
local t = newthread(function() {
  local v = suspend()
  print("got " + v + "\n")
  return 7
})
print((t.call() == getroottable()) + "\n")  // expect: true
print(t.wakeup() + "\n")
// expect: got null
// expect: 7
function deep(n) { return n == 0 ? suspend("bottom") : deep(n - 1) + 1 }
local d = newthread(deep)
print(d.call(50) + "\n")                   // expect: bottom
print(d.wakeup(0) + "\n")                  // expect: 50
local gen = newthread(function() {
  function g() { yield 1; yield 2 }
  foreach (v in g()) if (v != null) suspend(v)
  return "end"
})
print(gen.call() + " " + gen.wakeup() + " " + gen.wakeup() + "\n") // expect: 1 2 end
