// Methods dispatch on the instance's class; constructors and statics are inherited.
class Shape {
  name = "shape"
  static sides = 0
  constructor(n = "unnamed") { name = n }
  function describe() { return name + " is a " + kind() + " with " + corners() + " corners" }
  function kind() { return "shape" }
  function corners() { return sides }
}
class Square extends Shape {
  static sides = 4
  function kind() { return "square" }
  function corners() { return Square.sides }
}
class Blob extends Shape {}
local sq = Square("sq")
print(sq.describe() + "\n")         // expect: sq is a square with 4 corners
local b = Blob()
print(b.describe() + "\n")          // expect: unnamed is a shape with 0 corners
print(Blob("named").name + "\n")    // expect: named
print(Blob.sides + " " + Square.sides + " " + sq.sides + "\n") // expect: 0 4 4
local m = sq.kind
print(m.call(b) + "\n")             // expect: square
local shapes = [Shape("a"), Square("b"), Blob("c")]
local kinds = ""
foreach (s in shapes) kinds += s.kind() + ","
print(kinds + "\n")                 // expect: shape,square,shape,
class Counter {
  count = 0
  function inc() { count++; return this }
}
local c = Counter()
c.inc().inc().inc()
print(c.count + "\n")               // expect: 3
