// Classes: fields with defaults, constructor, methods, statics, errors on undeclared fields.
class Point {
  x = 0
  y = 0
  static origin = "0,0"
  constructor(ax, ay) { x = ax; y = ay }
  function sum() { return x + y }
  function move(dx) { this.x += dx; return this }
}
local p = Point(3, 4)
print(p.sum() + "\n")                   // expect: 7
print(p.move(10).x + "\n")              // expect: 13
print(Point.origin + " " + p.origin + "\n") // expect: 0,0 0,0
try { p.z = 1 } catch (e) { print(e + "\n") }  // expect: the index 'z' does not exist
try { p.z <- 1 } catch (e) { print(e + "\n") } // expect: class instances do not support the new slot operator
try { Point.extra <- 1 } catch (e) { print(e + "\n") } // expect: trying to modify a class that has already been instantiated
local failed = false
try { p.origin = "moved" } catch (e) { failed = true }
print(failed + "\n")                    // expect: true
local raw = Point.instance()
print(raw.x + " " + raw.y + "\n")       // expect: 0 0
print(typeof Point + " " + typeof p + "\n") // expect: class instance
print((p.getclass() == Point) + "\n")   // expect: true
print((p instanceof Point) + "\n")      // expect: true
class Empty {}
local e1 = Empty(), e2 = Empty()
print((e1 == e2) + " " + (e1 == e1) + "\n") // expect: false true
