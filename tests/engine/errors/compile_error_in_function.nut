// A compile error inside a function body ends the compilation: one report.
function f() {
  local = 1
}
local y = ;
// expect exit: 254
// expect stderr: compile_error_in_function.nut line = (3) column = (10) : error expected 'IDENTIFIER'
