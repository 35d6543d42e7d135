// Generators keep their locals and closures between resumes; several run interleaved.
function fibs() {
  local a = 0, b = 1
  while (true) {
    yield a
    local t = a + b
    a = b
    b = t
  }
}
local f = fibs(), g = fibs()
local line = ""
for (local i = 0; i < 10; i++) line += (resume f) + ","
print(line + "\n")             // expect: 0,1,1,2,3,5,8,13,21,34,
print((resume g) + "\n")         // expect: 0
function nested() {
  local inner = fibs()
  for (local i = 0; i < 3; i++) yield resume inner
}
line = ""
foreach (v in nested()) if (v != null) line += v
print(line + "\n")             // expect: 011
function withTry() {
  try { yield 1; throw "inside" } catch (e) { yield "caught " + e }
}
local w = withTry()
print((resume w) + "\n")         // expect: 1
print((resume w) + "\n")         // expect: caught inside
class Holder {
  v = 3
  function items() { for (local i = 0; i < v; i++) yield i * v }
}
line = ""
foreach (x in Holder().items()) if (x != null) line += x + " "
print(line + "|\n")            // expect: 0 3 6 |
