// A compile error in a method of a class declared in a table: one report.
local ns = {
  Shape = class {
    function area() {
      return )
    }
  }
}
local after = ;
// expect exit: 254
// expect stderr: compile_error_in_method.nut line = (5) column = (15) : error expression expected
