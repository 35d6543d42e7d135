// Uncaught unbounded recursion ends the script with a runtime error, not a crash.
function forever(n) { local x = n; return forever(n + 1) * 2 }
forever(0)
// expect exit: 1
