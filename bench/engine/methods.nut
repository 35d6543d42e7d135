// Method calls on class instances with inheritance.
class Counter {
  n = 0
  function add(d) { n = (n + d) & 0xFFFFFF; return n }
  function get() { return n }
}
class Double extends Counter {
  function add(d) { return base.add(d * 2) }
}
local objs = [Counter(), Double()]
local sum = 0
for (local i = 0; i < 2000000; i++) {
  local o = objs[i & 1]
  o.add(i & 15)
  sum = (sum + o.get()) & 0xFFFFFF
}
print(sum + "\n")
