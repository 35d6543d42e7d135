// Default methods of classes and instances.
class Base </ kind = "base" /> {
  </ unit = "mm" />
  size = 10
  function area() { return size * size }
}
class Derived extends Base {
  extra = 1
}
print((Derived.getbase() == Base) + " " + Base.getbase() + "\n") // expect: true null
print(Base.getattributes(null).kind + " " + Base.getattributes("size").unit + "\n") // expect: base mm
local old = Base.setattributes("size", {unit = "cm"})
print(Base.getattributes("size").unit + "\n")    // expect: cm
print(Base.rawget("size") + " " + Base.rawin("area") + " " + Base.rawin("nothing") + "\n") // expect: 10 true false
Base.rawset("size", 12)
Base.newmember("depth", 3)
Base.rawnewmember("width", 4)
local raw = Base.instance()
print(raw.size + " " + raw.depth + " " + raw.width + "\n") // expect: 12 3 4
local d = Derived()
print(d.area() + " " + d.extra + "\n")           // expect: 100 1
print((d.getclass() == Derived) + "\n")          // expect: true
print(d.rawin("extra") + " " + d.rawin("zzz") + " " + d.rawget("size") + "\n") // expect: true false 10
d.rawset("extra", 9)
print(d.extra + "\n")                            // expect: 9
print((typeof Base.tostring()) + " " + (typeof d.tostring()) + "\n") // expect: string string
print((Base.weakref().ref() == Base) + " " + (d.weakref().ref() == d) + "\n") // expect: true true
class Shown { function _tostring() { return "shown" } }
print(Shown().tostring() + "\n")                 // expect: shown
