// 2.2 free variables: function(a):(x, y) copies x and y into the closure when it is made.
local x = 1, y = 10
local f = function(a):(x, y) { return a + x + y }
x = 100
print(f(1) + "\n")                  // expect: 12
local makers = []
for (local i = 0; i < 3; i++) makers.append(function():(i) { return i })
local line = ""
foreach (m in makers) line += m()
print(line + "\n")                  // expect: 012
function outer() {
  local secret = "kept"
  return function():(secret) { return secret }
}
print(outer()() + "\n")             // expect: kept
local t = {v = 5}
local g = function():(t) { t.v++; return t.v }
g()
print(t.v + "\n")                   // expect: 6
local noParams = function():(y) { return y * 2 }
print(noParams() + "\n")            // expect: 20
