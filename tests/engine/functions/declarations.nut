// Function declarations: root slots, nested declarations, ns::f, local function, lambdas.
function top() { return "top" }
print(("top" in getroottable()) + "\n")   // expect: true
function outer() {
  function nested() { return "nested" }
  return 1
}
outer()
print(nested() + "\n")                    // expect: nested
local ns = {}
function ns::member(x) { return x + 1 }
print(ns.member(1) + "\n")                // expect: 2
print(("member" in getroottable()) + "\n") // expect: false
local function helper(n) { return n * 3 }
print(helper(2) + "\n")                   // expect: 6
print(("helper" in getroottable()) + "\n") // expect: false
local function selfish(n) { return selfish(n) }  // not visible inside its own body
try { selfish(1) } catch (e) { print(e + "\n") } // expect: the index 'selfish' does not exist
local twice = @(x) x * 2
print(twice(21) + "\n")                   // expect: 42
local add = @(a, b) a + b
print(add(2, 3) + "\n")                   // expect: 5
local noargs = @() "none"
print(noargs() + "\n")                    // expect: none
local anon = function(x) { return -x }
print(anon(4) + "\n")                     // expect: -4
function noreturn() {}
print(noreturn() + "\n")                  // expect: null
print(typeof top + "\n")                  // expect: function
print(typeof print + "\n")                // expect: function
