// 2.2 scripts: `base` as a global name, and a function with a free-variable
// list sees only those of the enclosing locals; other names are globals.
x <- "global x"
y <- "global y"
base <- 10
print(base + "\n")                  // expect: 10
base = base + 1
print(base + " " + ::base + "\n")   // expect: 11 11
function read_base() { return base }
print(read_base() + "\n")           // expect: 11
function outer() {
  local x = "local x", y = "local y"
  local f = function():(x) { return x + " / " + y }
  return f()
}
print(outer() + "\n")               // expect: local x / global y
function nested() {
  local y = "outer local"
  local f = function():(y) {
    local g = function() { return y }  // 2.2 inside 2.2: the global
    return g() + ", " + y
  }
  return f()
}
print(nested() + "\n")              // expect: global y, outer local
local t = {base = 3}
print(t.base + "\n")                // expect: 3
