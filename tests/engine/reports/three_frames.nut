// An uncaught error three frames deep, with locals of every type a script can make.
class Klass { v = 1 }
function gen() { yield 1 }
function helper() {}
function innermost(depth) {
  local n = null
  local i = 42
  local f = 0.1
  local b = true
  local s = "text"
  local t = {}
  local a = [1]
  local c = function() {}
  local nc = print
  local g = gen()
  local th = newthread(helper)
  local k = Klass
  local inst = Klass()
  local w = t.weakref()
  local z = 1 / (depth - depth)
  return z
}
function middle(x) {
  local m = "mid"
  local r = innermost(x) + 1
  return r
}
function outer() {
  local o = 1.5
  local r = middle(3)
  return r
}
local before = "main local"
outer()
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [division by zero]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [innermost()] three_frames.nut line [20]
// expect stderr: *FUNCTION [middle()] three_frames.nut line [25]
// expect stderr: *FUNCTION [outer()] three_frames.nut line [30]
// expect stderr: *FUNCTION [main()] three_frames.nut line [34]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [w] WEAKREF
// expect stderr: [inst] INSTANCE
// expect stderr: [k] CLASS
// expect stderr: [th] THREAD
// expect stderr: [g] GENERATOR
// expect stderr: [nc] NATIVECLOSURE
// expect stderr: [c] CLOSURE
// expect stderr: [a] ARRAY
// expect stderr: [t] TABLE
// expect stderr: [s] "text"
// expect stderr: [b] true
// expect stderr: [f] 0.10000000149012
// expect stderr: [i] 42
// expect stderr: [n] NULL
// expect stderr: [depth] 3
// expect stderr: [this] TABLE
// expect stderr: [m] "mid"
// expect stderr: [x] 3
// expect stderr: [this] TABLE
// expect stderr: [o] 1.5
// expect stderr: [this] TABLE
// expect stderr: [before] "main local"
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
