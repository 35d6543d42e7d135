// string.slice(start[, end]) with negative indexes and its two errors: [start, end, expected].
local s = "hello"
local cases = [
  [0, null, "hello"], [1, null, "ello"], [5, null, ""], [-3, null, "llo"], [-5, null, "hello"],
  [1, 3, "el"], [0, 5, "hello"], [2, 2, ""], [-3, -1, "ll"], [0, -1, "hell"], [-2, 5, "lo"],
  [3, 2, "wrong indexes"], [0, 6, "slice out of range"], [4, 1, "wrong indexes"],
  [-1, -2, "wrong indexes"]
]
local bad = 0
foreach (c in cases) {
  local got
  try { got = c[1] == null ? s.slice(c[0]) : s.slice(c[0], c[1]) } catch (e) { got = e }
  if (got != c[2]) { bad++; print("slice(" + c[0] + ", " + c[1] + "): got '" + got + "', expected '" + c[2] + "'\n") }
}
print(bad + " wrong\n") // expect: 0 wrong
