// assert with a message raises that message.
function check(v) {
  assert(v > 0, "value must be positive")
}
check(1)
check(-2)
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [value must be positive]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [check()] uncaught_assert.nut line [3]
// expect stderr: *FUNCTION [main()] uncaught_assert.nut line [6]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [v] -2
// expect stderr: [this] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
