// Cycles through closures, instances, classes, generators and threads are reclaimed.
class Node {
  next = null
  fn = null
}
function cycle(i) {
  local n = Node(), m = Node()
  n.next = m
  m.next = n
  n.fn = function() { return n }
  local arr = [null]
  arr[0] = arr
  local gen = (function() { local me = arr; yield me })()
  resume gen
  local th
  th = newthread(function() { local t = th; suspend(1) })
  th.call()
  local tbl = {}
  tbl.self <- tbl
  tbl.setdelegate({back = tbl})
}
for (local i = 0; i < 20000; i++) cycle(i)
collectgarbage()
print("reclaimed\n")  // expect: reclaimed
