// Threads: idle -> running -> suspended -> idle, values in and out of suspend.
function worker(a) {
  print("started with " + a + " status " + th.getstatus() + "\n")
  local got = suspend(a * 2)
  print("woken with " + got + "\n")
  got = suspend("second")
  return "done " + got
}
::th <- newthread(worker)
print(typeof th + " " + th.getstatus() + "\n")   // expect: thread idle
print(th.call(21) + "\n")
// expect: started with 21 status running
// expect: 42
print(th.getstatus() + "\n")                     // expect: suspended
print(th.wakeup("x") + "\n")
// expect: woken with x
// expect: second
print(th.wakeup("y") + "\n")                     // expect: done y
print(th.getstatus() + "\n")                     // expect: idle
try { th.wakeup(1) } catch (e) { print(e + "\n") } // expect: cannot wakeup a idle thread
print(th.call(1) + "\n")                         // the thread can be called again
// expect: started with 1 status running
// expect: 2
