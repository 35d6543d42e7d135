// Operands and arguments evaluate left to right, and each only once.
local log = ""
function v(tag, value) { log += tag; return value }
local r = v("a", 1) + v("b", 2) * v("c", 3)
print(log + " " + r + "\n")                  // expect: abc 7
log = ""
function three(x, y, z) { return x + y + z }
three(v("x", 1), v("y", 2), v("z", 3))
print(log + "\n")                            // expect: xyz
local arr = [10, 20, 30]
local calls = 0
function idx() { calls++; return 1 }
arr[idx()] += 5
arr[idx()]++
print(arr[1] + " " + calls + "\n")           // expect: 26 2
local t = {inner = {n = 1}}
function getInner() { calls++; return t.inner }
calls = 0
getInner().n *= 10
getInner().n--
print(t.inner.n + " " + calls + "\n")        // expect: 9 2
log = ""
local tbl = {}
v("t", tbl)[v("k", "key")] <- v("v", "value")
print(log + " " + tbl.key + "\n")            // expect: tkv value
local x = 1
{
  local x = x + 1
  print(x + "\n")                            // expect: 2
}
print(x + "\n")                              // expect: 1
log = ""
local c = v("1", false) ? v("2", "yes") : v("3", "no")
print(log + " " + c + "\n")                  // expect: 13 no
log = ""
local s = v("p", "a") + v("q", "b") + v("r", "c")
print(log + " " + s + "\n")                  // expect: pqr abc
local i = 0
local pair = [i++, i++]
print(pair[0] + " " + pair[1] + " " + i + "\n") // expect: 0 1 2
local obj = {count = 0, function bump() { count++; return this }}
obj.bump().bump().count += 10
print(obj.count + "\n")                      // expect: 12
