// A thrown value that is not a string shows as [unknown].
function fail() {
  throw {code = 3}
}
fail()
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [unknown]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [fail()] non_string_error.nut line [3]
// expect stderr: *FUNCTION [main()] non_string_error.nut line [5]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [this] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
