// == converts only between integers and floats; containers compare by identity.
local cases = [
  [1 == 1.0, true], ["1" == 1, false], [null == false, false], [0 == false, false],
  [null == null, true], [true == true, true], ["" == null, false], [0.0 == 0, true],
  [1 != 2, true], [1 != 1.0, false]
]
foreach (i, c in cases)
  if (c[0] != c[1]) print("case " + i + " wrong\n")
local t = {}, u = {}
print((t == t) + " " + (t == u) + "\n")   // expect: true false
local a = [1], b = [1]
print((a == b) + " " + (a != b) + "\n")   // expect: false true
local f = function() {}
print((f == f) + "\n")                    // expect: true
print((1 <=> 2) + " " + (2 <=> 2) + " " + (3 <=> 2) + "\n") // expect: -1 0 1
print((1.5 <=> 1) + "\n")                 // expect: 1
print("done\n")                           // expect: done
