// Errors raised by the VM and by natives reach catch as their message strings.
local cases = [
  function() { local t = {}; return t.nope },
  function() { local s = "abc"; return s.tointeger() },
  function() { return [].pop() },
  function() { local z = 0; return 5 / z }
]
foreach (f in cases) {
  try { f() } catch (e) { print(typeof e + ": " + e + "\n") }
}
// expect: string: the index 'nope' does not exist
// expect: string: cannot convert the string
// expect: string: empty array
// expect: string: division by zero
