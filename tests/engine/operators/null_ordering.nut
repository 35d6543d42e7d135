// null orders before every other value; integers and floats compare exactly.
function t(f) { try { return f() } catch (e) { return "E:" + e } }
print(t(@() null < 1) + " " + t(@() 1 < null) + " " + t(@() null < -5) + " " + t(@() null > -5) + "\n")
// expect: true false true false
print(t(@() null < "a") + " " + t(@() null < {}) + " " + t(@() null < false) + " " + t(@() 0.5 > null) + "\n")
// expect: true true true true
print(t(@() null < null) + " " + t(@() null <= null) + " " + (null <=> null) + " " + (null <=> 1) + " " + (1 <=> null) + "\n")
// expect: false true 0 -1 1
local a = [3, null, 1, null, 2]
a.sort()
print(a[0] + " " + a[1] + " " + a[2] + " " + a[3] + " " + a[4] + "\n")  // expect: null null 1 2 3
local b = [null, 2, 1]
b.sort()
print(b[0] + " " + b[1] + " " + b[2] + "\n")                           // expect: null 1 2
// 16777217 has no float of its own; the comparison still tells them apart
print((16777217 == 16777216.0) + " " + (16777217 > 16777216.0) + " " + (16777216.0 < 16777217) + " " + (1 < 1.5) + "\n")
// expect: false true true true
print(t(@() true < 1) + "\n")       // expect: E:comparison between 'bool' and '1'
