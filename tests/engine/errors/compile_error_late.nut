// A compile error deep in a file is reported before anything runs.
print("not printed\n")
function ok() {
  return 1
}
function broken() {
  local t = {
    a = 1
    b = 
  }
}
// expect exit: 254
// expect stderr: compile_error_late.nut line = (10) column = (4) : error expression expected
