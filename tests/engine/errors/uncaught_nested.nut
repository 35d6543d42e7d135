// The line of each frame is where it stood when the error was raised.
function divide(a, b) {
  local q = a / b
  return q
}
function average(list) {
  local total = 0
  foreach (v in list) total += v
  local n = list.len() - list.len()
  local r = divide(total, n)
  return r
}
print("before\n")     // expect: before
average([1, 2, 3])
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [division by zero]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [divide()] uncaught_nested.nut line [3]
// expect stderr: *FUNCTION [average()] uncaught_nested.nut line [10]
// expect stderr: *FUNCTION [main()] uncaught_nested.nut line [14]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [b] 0
// expect stderr: [a] 6
// expect stderr: [this] TABLE
// expect stderr: [n] 0
// expect stderr: [total] 6
// expect stderr: [list] ARRAY
// expect stderr: [this] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
