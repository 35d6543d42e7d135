// dofile of a script that raises prints the full report even when the caller catches it.
local before = 5
try {
  dofile("_raises.nut")
} catch (e) {
  print("caught " + e + "\n")  // expect: caught inner failure
}
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [inner failure]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [main()] _raises.nut line [2]
// expect stderr: *FUNCTION [dofile()] NATIVE line [-1]
// expect stderr: *FUNCTION [main()] dofile_raises.nut line [4]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [x] 1
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
// expect stderr: [before] 5
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
