// An error handler that recurses without end: a runtime error, not a crash.
function h(e) { return h(e) + 1 }
seterrorhandler(h)
print("before\n")  // expect: before
throw "x"
// expect exit: 1
