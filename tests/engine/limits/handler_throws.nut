// An error handler that raises, also for an error inside a thread: the script
// still ends with a runtime error, not a crash.
seterrorhandler(function(e) { local x = null; x.y = 1 })
local t = newthread(function() { throw "in thread" })
try { t.call() } catch (e) { print("caught " + e + "\n") }  // expect: caught in thread
throw "top"
// expect exit: 1
