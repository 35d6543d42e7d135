// An error raised by a native: the native itself is not listed.
function convert(s) {
  local n = s.tointeger()
  return n
}
convert("abc")
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [cannot convert the string]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [convert()] native_raises.nut line [3]
// expect stderr: *FUNCTION [main()] native_raises.nut line [6]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [s] "abc"
// expect stderr: [this] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
