// CALLSTACK lists every frame; LOCALS only the innermost nine.
function dive(n) {
  if (n == 0) throw "bottom reached"
  local r = dive(n - 1)
  return r
}
dive(11)
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [bottom reached]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [3]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [dive()] deep_stack.nut line [4]
// expect stderr: *FUNCTION [main()] deep_stack.nut line [7]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [n] 0
// expect stderr: [this] TABLE
// expect stderr: [n] 1
// expect stderr: [this] TABLE
// expect stderr: [n] 2
// expect stderr: [this] TABLE
// expect stderr: [n] 3
// expect stderr: [this] TABLE
// expect stderr: [n] 4
// expect stderr: [this] TABLE
// expect stderr: [n] 5
// expect stderr: [this] TABLE
// expect stderr: [n] 6
// expect stderr: [this] TABLE
// expect stderr: [n] 7
// expect stderr: [this] TABLE
// expect stderr: [n] 8
// expect stderr: [this] TABLE
