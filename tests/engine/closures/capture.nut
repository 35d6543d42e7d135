// 3.x closures capture enclosing locals by reference.
function counter() {
  local n = 0
  return function() { n++; return n }
}
local c1 = counter(), c2 = counter()
c1(); c1()
print(c1() + " " + c2() + "\n")     // expect: 3 1
function pair() {
  local v = 0
  return {get = @() v, set = function(x) { v = x }}
}
local p = pair()
p.set(42)
print(p.get() + "\n")               // expect: 42
local late = 1
local seeLate = @() late
late = 2
print(seeLate() + "\n")             // expect: 2
local outerVar = 10
local bump = function() { outerVar += 5 }
bump()
print(outerVar + "\n")              // expect: 15
function param(x) { return @() x * 2 }
print(param(21)() + "\n")           // expect: 42
function levels() {
  local a = 1
  return function() {
    local b = 2
    return function() { a++; return a + b }
  }
}
local inner = levels()()
inner()
print(inner() + "\n")               // expect: 5
