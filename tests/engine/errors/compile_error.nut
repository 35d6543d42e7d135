// A compile error names the file, line and column, and the shell exits 254.
local a = 1

local b = (a + ) * 2
print("never runs\n")
// expect exit: 254
// expect stderr: compile_error.nut line = (4) column = (17) : error expression expected
