// A constructor written as `constructor(...)`, as `function constructor(...)`
// in the class body, or as `function T::constructor(...)` afterwards.
class A { v = 0; constructor(x) { v = x } }
class B { v = 0; function constructor(x) { v = x * 2 } }
class T { s = null }
function T::constructor(s) { this.s = s + "!" }
print(A(1).v + " " + B(2).v + " " + T("hi").s + "\n")   // expect: 1 4 hi!
class D extends B { function constructor() { base.constructor(10) } }
print(D().v + "\n")                                     // expect: 20
print(("constructor" in B) + " " + (typeof B.constructor) + "\n") // expect: true function
