// Captured variables outlive their frame and stay shared between closures.
function make() {
  local total = 0
  local add = function(x) { total += x }
  local get = function() { return total }
  return [add, get]
}
local fs = make()
fs[0](5)
fs[0](6)
print(fs[1]() + "\n")               // expect: 11
local gens = []
for (local i = 0; i < 3; i++) gens.append(make())
gens[1][0](100)
print(gens[0][1]() + " " + gens[1][1]() + "\n") // expect: 0 100
function recursiveClosure() {
  local fact
  fact = function(n) { return n <= 1 ? 1 : n * fact(n - 1) }
  return fact
}
print(recursiveClosure()(10) + "\n") // expect: 3628800
