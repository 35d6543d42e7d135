// A function body may be one statement without braces.
function min(x, y) return x < y ? x : y;
print(min(3, 2) + " " + min(-1, 4) + "\n")           // expect: 2 -1
local twice = function(a) return a * 2;
print(twice(21) + "\n")                              // expect: 42
function sign(n) if (n < 0) return -1; else return n > 0 ? 1 : 0
print(sign(-5) + " " + sign(0) + " " + sign(9) + "\n") // expect: -1 0 1
function nothing() ;
print(nothing() + "\n")                              // expect: null
class P {
  v = 3
  function get() return v;
}
print(P().get() + "\n")                              // expect: 3
local t = { function f(x) return x + 1 }
print(t.f(1) + "\n")                                 // expect: 2
function sum(n) return n == 0 ? 0 : n + sum(n - 1)
print(sum(10) + "\n")                                // expect: 55
