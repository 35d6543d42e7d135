// A native that calls back into script code shows as a NATIVE frame.
local data = [7, 7]
local bad = function(a, b) { return a.size - b.size }
data.sort(bad)
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [the index 'size' does not exist]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [unknown()] native_callback.nut line [3]
// expect stderr: *FUNCTION [sort()] NATIVE line [-1]
// expect stderr: *FUNCTION [main()] native_callback.nut line [4]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [b] 7
// expect stderr: [a] 7
// expect stderr: [this] TABLE
// expect stderr: [bad] CLOSURE
// expect stderr: [data] ARRAY
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
