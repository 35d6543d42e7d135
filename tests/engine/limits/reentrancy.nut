// Recursion through natives and metamethods ends in an error, never a crash.
class SelfText { function _tostring() { return "" + this } }
class SelfGet { function _get(k) { return this[k] } }
class SelfCmp { function _cmp(o) { return this < o ? -1 : 1 } }
class SelfCall { function _call(env, x) { return this(x) } }
local cases = [
  ["_tostring", @() "" + SelfText()],
  ["_get", @() SelfGet().anything],
  ["_cmp", @() SelfCmp() < SelfCmp()],
  ["_call", @() SelfCall()(1)],
  ["sort", function() { local a = [2, 1]; a.sort(function(x, y) { a.sort(callee()); return x <=> y }) }],
  ["thread in thread", function() {
    local f
    f = function(n) { local t = newthread(f); return t.call(n + 1) }
    return f(0)
  }],
  ["call itself", function() { local t; t = newthread(function() { return t.call() }); t.call() }],
  ["wakeup itself", function() { local t; t = newthread(function() { return t.wakeup() }); t.call() }]
]
foreach (c in cases) {
  local outcome = "no error"
  try { c[1]() } catch (e) { outcome = "error" }
  print(c[0] + ": " + outcome + "\n")
}
// expect: _tostring: error
// expect: _get: error
// expect: _cmp: error
// expect: _call: error
// expect: sort: error
// expect: thread in thread: error
// expect: call itself: error
// expect: wakeup itself: error
local th = newthread(function() { [1, 2].map(function(v) { return suspend(v) }); return "end" })
local r = "no error"
try { r = th.call() } catch (e) { r = "error" }
print("suspend through a native: done\n")      // expect: suspend through a native: done
