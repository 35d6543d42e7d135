// An error inside a thread is reported inside the thread, then re-raised to the caller.
function worker(x) {
  local y = x * 2
  throw "thread failure"
}
local th = newthread(worker)
try {
  th.call(21)
} catch (e) {
  print("caught " + e + "\n")  // expect: caught thread failure
}
print("after\n")               // expect: after
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [thread failure]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [worker()] errors.nut line [4]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [y] 42
// expect stderr: [x] 21
// expect stderr: [this] TABLE
