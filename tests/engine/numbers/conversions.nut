// Number conversions: tointeger truncates toward zero, tochar keeps 8 bits.
print((3.9).tointeger() + "\n")     // expect: 3
print((-3.9).tointeger() + "\n")    // expect: -3
print((7).tofloat() + "\n")         // expect: 7
print(typeof (7).tofloat() + "\n")  // expect: float
print(typeof (7.0).tointeger() + "\n") // expect: integer
print((2.5).tostring() + "\n")      // expect: 2.5
print((42).tostring() + "\n")       // expect: 42
print(typeof (42).tostring() + "\n") // expect: string
print((65).tochar() + "\n")         // expect: A
print((256 + 65).tochar() + "\n")   // expect: A
print((97.7).tochar() + "\n")       // expect: a
print(true.tointeger() + "\n")      // expect: 1
print(false.tointeger() + "\n")     // expect: 0
print(true.tofloat() + "\n")        // expect: 1
print(true.tostring() + "\n")       // expect: true
print((0.5).tointeger() + "\n")     // expect: 0
print((1.0 * 0x7FFFFF).tointeger() + "\n") // expect: 8388607
