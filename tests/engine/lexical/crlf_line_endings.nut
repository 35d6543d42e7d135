// Windows line endings: lines count the same, in reports too.
local a = 1
/* a block comment
   over lines */ local b = 2
print((a + b) + "\n")  // expect: 3
print(@"two
lines".len() + "\n")  // expect: 10

local t = {}
print(t.missing)
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [the index 'missing' does not exist]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [main()] crlf_line_endings.nut line [10]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [t] TABLE
// expect stderr: [b] 2
// expect stderr: [a] 1
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
