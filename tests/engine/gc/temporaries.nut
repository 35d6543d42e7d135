// Collections while values live only in registers, arguments, iterators and
// half-built literals must keep them; every value is checked at the end.
function make(a, b) { return {a = a, b = b, s = "v" + a.x[0]} }
local base = {tag = "base", list = [1, 2, 3]}
local ring = array(64)
local checksum = 0
for (local i = 0; i < 60000; i++) {
  local v = make({x = [i, "s" + i], y = clone base}, [i.tostring(), {z = i}, collectgarbage() >= 0 ? "gc" : "no"])
  ring[i % 64] = v
  if (i % 997 == 0) collectgarbage()
  checksum = (checksum + v.a.x[0] + v.b[1].z + v.s.len() + v.a.y.list.len()) & 0xFFFFFF
}
print(checksum + "\n")   // expect: 10144666
local ok = true
foreach (i, v in ring) {
  local n = v.a.x[0]
  if (n % 64 != i || v.a.x[1] != "s" + n || v.b[0] != n.tostring() || v.b[1].z != n || v.s != "v" + n || v.b[2] != "gc") ok = false
}
print(ok + "\n")         // expect: true
local strings = {}
for (local round = 0; round < 3; round++) {
  for (local i = 0; i < 2000; i++) strings["key" + i] <- round
  collectgarbage()
  for (local i = 0; i < 2000; i += 2) delete strings["key" + i]
  collectgarbage()
}
local found = 0
for (local i = 0; i < 2000; i++) if (("key" + i) in strings) found++
print(found + " " + strings.key1 + "\n")   // expect: 1000 2
function gen(n) { for (local i = 0; i < n; i++) { collectgarbage(); yield {v = i, s = "g" + i} } }
local total = 0
foreach (item in gen(50)) if (item != null) total += item.v + item.s.len()
print(total + "\n")      // expect: 1365
local th = newthread(function() {
  local held = {deep = [{deeper = "kept"}]}
  suspend(1)
  collectgarbage()
  return held.deep[0].deeper
})
th.call()
collectgarbage()
print(th.wakeup() + "\n")  // expect: kept
