// Errors raised inside metamethods propagate to the operation's caller.
class Touchy {
  function _get(k) { throw "no field " + k }
  function _add(o) { throw "cannot add" }
  function _tostring() { throw "no text" }
  function _cmp(o) { return "not a number" }
  function _call(env, x) { return x.missing }
}
local t = Touchy()
local cases = [
  @() t.color,
  @() t + 1,
  @() "x" + t,
  @() t(1)
]
foreach (f in cases) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
// expect: no field color
// expect: cannot add
// expect: no text
// expect: the index 'missing' does not exist
local raised = false
try { local r = t < Touchy() } catch (e) { raised = true }
print(raised + "\n")                 // expect: true
print("still fine\n")                // expect: still fine
