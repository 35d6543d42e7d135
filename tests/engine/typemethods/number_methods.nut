// Default methods of integers, floats and bools.
local cases = [
  [(5).tostring(), "5"], [(5).tofloat(), 5.0], [(5.7).tointeger(), 5], [(-5.7).tointeger(), -5],
  [(2.5).tostring(), "2.5"], [(2.0).tofloat(), 2.0], [true.tointeger(), 1], [false.tofloat(), 0.0],
  [true.tostring(), "true"], [(65).tochar(), "A"], [(65.9).tochar(), "A"], [(0x141).tochar(), "A"],
  [(-1).tostring(), "-1"], [(1e10).tostring(), "1e+10"], [(7).tointeger(), 7]
]
foreach (i, c in cases)
  if (c[0] != c[1] || typeof c[0] != typeof c[1]) print("case " + i + ": " + c[0] + "\n")
print("checked\n")   // expect: checked
print((12).weakref() + " " + (1.5).weakref() + " " + true.weakref() + "\n") // expect: 12 1.5 true
