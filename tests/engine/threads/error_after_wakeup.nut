// An uncaught error after a wakeup goes back to the waker.
local t = newthread(function() {
  local v = suspend(1)
  return 10 / v
})
t.call()
local msg = "no error"
try { t.wakeup(0) } catch (e) { msg = e }
print(msg + "\n")   // expect: division by zero
