// An uncaught error reports its message and line, and the shell exits 1.
local t = {}
print(t.missing)
print("not reached\n")
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [the index 'missing' does not exist]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [main()] uncaught_index.nut line [3]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [t] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
