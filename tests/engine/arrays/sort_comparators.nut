// What a comparator answers: an integer's sign, or a bool taken as 1 or 0.
function show(a) { local s = ""; foreach (x in a) s += x + ","; return s }
local a = [3, 1, 2, 5, 4]
a.sort(function(x, y) { return x > y })
print(show(a) + "\n")                          // expect: 1,2,3,4,5,
a.sort(@(x, y) x < y)
print(show(a) + "\n")                          // expect: 5,4,3,2,1,
a.sort(@(x, y) x <=> y)
print(show(a) + "\n")                          // expect: 1,2,3,4,5,
a.sort(@(x, y) y - x)
print(show(a) + "\n")                          // expect: 5,4,3,2,1,
local words = ["pear", "fig", "apple", "kiwi"]
words.sort(@(x, y) x.len() > y.len())          // ties keep their order
print(show(words) + "\n")                      // expect: fig,pear,kiwi,apple,
class C {
  v = 0
  constructor(x) { v = x }
  function _cmp(o) { return (v - o.v) * 0.5 }
}
try { print((C(1) < C(2)) + "\n") } catch (e) print(e + "\n")   // expect: _cmp must return an integer
class I {
  v = 0
  constructor(x) { v = x }
  function _cmp(o) { return v - o.v }
}
local objs = [I(3), I(1), I(2)]
objs.sort()
print(objs[0].v + " " + objs[1].v + " " + objs[2].v + " " + (I(1) < I(2)) + "\n") // expect: 1 2 3 true
