// A compile error is reported on standard error; nothing runs; exit 254.
print("never printed\n");
local x = ;
// expect exit: 254
// expect stderr: shell_compile_error.nut line = (3) column = (12) : error expression expected
