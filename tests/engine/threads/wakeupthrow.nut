// wakeupthrow(e) raises e inside the suspended thread.
local t = newthread(function() {
  try {
    suspend("waiting")
  } catch (e) {
    print("thread caught " + e + "\n")
    return "recovered"
  }
  return "not reached"
})
print(t.call() + "\n")                  // expect: waiting
print(t.wakeupthrow("signal") + "\n")
// expect: thread caught signal
// expect: recovered
print(t.getstatus() + "\n")             // expect: idle
