// An uncaught runtime error: the report goes to standard error, output so
// far stays on standard output, and the exit status is 1.
print("partial output\n");             // expect: partial output
local n = 0;
local r = 1 / n;
// expect exit: 1
