// extends, base.method(), base.constructor(), getbase(), instanceof up the chain.
class Animal {
  name = null
  constructor(n) { name = n }
  function speak() { return name + " makes a sound" }
  function kind() { return "animal" }
}
class Dog extends Animal {
  tricks = 0
  constructor(n, t) { base.constructor(n); tricks = t }
  function speak() { return base.speak() + " (woof)" }
}
class Puppy extends Dog {
  function speak() { return base.speak() + " (tiny)" }
  function kind() { return "puppy, not " + base.kind() }
}
local d = Dog("Rex", 3)
print(d.speak() + " " + d.tricks + "\n")   // expect: Rex makes a sound (woof) 3
local p = Puppy("Bit", 1)
print(p.speak() + "\n")                    // expect: Bit makes a sound (woof) (tiny)
print(p.kind() + "\n")                     // expect: puppy, not animal
print((p instanceof Puppy) + " " + (p instanceof Dog) + " " + (p instanceof Animal) + "\n") // expect: true true true
print((d instanceof Puppy) + "\n")         // expect: false
print((Puppy.getbase() == Dog) + " " + (Dog.getbase() == Animal) + "\n") // expect: true true
print(Animal.getbase() + "\n")             // expect: null
class Base2 {
  function whoami() { return this == ::Base2 ? "the class" : "an instance" }
}
class Derived2 extends Base2 {
  function viaRoot() { return ::Base2.whoami() }   // 3.x passes the class itself
  function viaBase() { return base.whoami() }      // base.m() keeps the instance
}
print(Derived2().viaRoot() + "\n")        // expect: the class
print(Derived2().viaBase() + "\n")        // expect: an instance
