// Method and constructor frames are named after the member; ended blocks'
// locals are gone, live blocks' locals come first; floats use %.14g.
class Meter {
  reading = 0
  constructor(start) {
    local scaled = start * 2
    reading = check(scaled)
  }
  function check(v) {
    local big = 1.5e10
    local tiny = 1e-5
    {
      local finished = "gone"
    }
    {
      local active = true
      if (v > 5) throw "reading too high"
    }
    return v
  }
}
local m = Meter(4)
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [reading too high]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [check()] methods_and_blocks.nut line [17]
// expect stderr: *FUNCTION [constructor()] methods_and_blocks.nut line [7]
// expect stderr: *FUNCTION [main()] methods_and_blocks.nut line [22]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [active] true
// expect stderr: [tiny] 9.9999997473788e-06
// expect stderr: [big] 15000000512
// expect stderr: [v] 8
// expect stderr: [this] INSTANCE
// expect stderr: [scaled] 8
// expect stderr: [start] 4
// expect stderr: [this] INSTANCE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
