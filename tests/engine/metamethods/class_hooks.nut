// _inherited runs on the base when a class derives from it; _newmember sees derived members.
class Root {
  function _inherited(attributes) { print("inherited\n") }
}
class Leaf extends Root {}      // expect: inherited
class Tracked {
  function _newmember(name, value, ...) {
    print("new member " + name + "\n")
    this.rawnewmember(name, value)
  }
}
class Sub extends Tracked {
  a = 1
  function b() { return 2 }
}
// expect: new member a
// expect: new member b
print(Sub().a + Sub().b() + "\n") // expect: 3
