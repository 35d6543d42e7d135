// map, apply, filter(index, value), reduce on arrays.
function show(a) { local t = ""; foreach (v in a) t += v + ","; return t }
local a = [1, 2, 3, 4]
local m = a.map(@(v) v * 10)
print(show(m) + " " + show(a) + "\n")               // expect: 10,20,30,40, 1,2,3,4,
local f = a.filter(@(i, v) i % 2 == 0)
print(show(f) + "\n")                               // expect: 1,3,
local g = a.filter(@(i, v) v > 2)
print(show(g) + "\n")                               // expect: 3,4,
print(a.reduce(@(p, c) p + c) + "\n")               // expect: 10
print(["x", "y", "z"].reduce(@(p, c) p + c) + "\n") // expect: xyz
print([].reduce(@(p, c) p + c) + "\n")              // expect: null
print([5].reduce(@(p, c) p + c) + "\n")             // expect: 5
a.apply(@(v) v * v)
print(show(a) + "\n")                               // expect: 1,4,9,16,
print(show([].map(@(v) v)) + "|\n")                 // expect: |
local names = ["b", "a"].map(function(v) { return v.toupper() })
print(show(names) + "\n")                           // expect: B,A,
// map and apply pass as many of (value, index, array) as the function names.
print(show([5, 6].map(@(v, i) v * 10 + i)) + "\n")      // expect: 50,61,
print(show([5, 6].map(@(v, i, arr) arr.len() + i)) + "\n") // expect: 2,3,
print(show([5, 6].map(@(v, i, z = 9) z.len())) + "\n")  // expect: 2,2,
print(show([5, 6].map(function(...) { return vargv.len() })) + "\n") // expect: 1,1,
local b = [1, 2]
b.apply(@(v, i) v + i)
print(show(b) + "\n")                                   // expect: 1,3,
// reduce with a start value folds every element into it.
print([1, 2, 3].reduce(@(p, c) p + c, 10) + "\n")       // expect: 16
print([].reduce(@(p, c) p + c, 5) + "\n")               // expect: 5
print([3].reduce(@(p, c) p + "," + c, "") + "\n")       // expect: ,3
// slice() without bounds copies.
local c = a.slice()
c.append(0)
print(show(c) + " " + a.len() + "\n")                   // expect: 1,4,9,16,0, 4
