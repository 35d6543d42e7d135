// A tail call replaces its caller's frame, which is then missing from the call stack.
function last(x) {
  return x.nothere
}
function forwards(x) {
  return last(x)
}
forwards({})
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [the index 'nothere' does not exist]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [last()] tail_call.nut line [3]
// expect stderr: *FUNCTION [main()] tail_call.nut line [8]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [x] TABLE
// expect stderr: [this] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
