// An anonymous function is listed as unknown().
local f = function(v) {
  return v.missing
}
f({})
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [the index 'missing' does not exist]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [unknown()] anonymous.nut line [3]
// expect stderr: *FUNCTION [main()] anonymous.nut line [5]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [v] TABLE
// expect stderr: [this] TABLE
// expect stderr: [f] CLOSURE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
