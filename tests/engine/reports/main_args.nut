// The main chunk's locals follow its own; vargv holds the arguments.
// args: a b
local count = vargv.len()
local first = vargv[0]
local missing = vargv[5]
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [the index '5' does not exist]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [main()] main_args.nut line [5]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [first] "a"
// expect stderr: [count] 2
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
