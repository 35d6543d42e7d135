// Parameter counts (with this) and default parameters.
function two(a, b) { return a + b }
try { two(1) } catch (e) { print(e + "\n") }       // expect: wrong number of parameters (2 passed, 3 required)
try { two(1, 2, 3) } catch (e) { print(e + "\n") } // expect: wrong number of parameters (4 passed, 3 required)
function defaults(a, b = 10, c = "c") { return a + " " + b + " " + c }
print(defaults(1) + "\n")                 // expect: 1 10 c
print(defaults(1, 2) + "\n")              // expect: 1 2 c
print(defaults(1, 2, 3) + "\n")           // expect: 1 2 3
function computed(a, b = 2 * 3) { return a * b }
print(computed(2) + "\n")                 // expect: 12
local l = @(x, y = 1) x - y
print(l(5) + " " + l(5, 5) + "\n")        // expect: 4 0
function zero() { return "zero" }
try { zero(1) } catch (e) { print(e + "\n") }      // expect: wrong number of parameters (2 passed, 1 required)
// Default values are evaluated once, when the function is made.
local calls = 0
function counter() { calls++; return calls }
function once(a = counter()) { return a }
print(once() + " " + once() + " " + calls + "\n")  // expect: 1 1 1
local level = 10
function snapshot(v = level) { return v }
level = 20
print(snapshot() + " " + snapshot(3) + "\n")       // expect: 10 3
