// Negative sizes are errors, never crashes.
local cases = [
  function() { return array(-1) },
  function() { return array(-100, 0) },
  function() { local a = [1, 2]; a.resize(-1) },
  function() { return blob(-1) }
]
foreach (i, f in cases) {
  local raised = false
  try { f() } catch (e) { raised = true }
  print(i + " " + raised + "\n")
}
// expect: 0 true
// expect: 1 true
// expect: 2 true
// expect: 3 true
