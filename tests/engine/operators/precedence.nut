// Operator precedence and associativity.
print((typeof 1 + "x") + "\n")     // expect: integerx
print((1 < 2 == true) + "\n")      // expect: true
print((!true == false) + "\n")     // expect: true
print((1 + 2 << 1) + "\n")         // expect: 6
print((5 & 3 | 8) + "\n")          // expect: 9
print((1 | 2 ^ 3) + "\n")          // expect: 1
print((2 * -3) + "\n")             // expect: -6
print((1 ? 2 : 3 ? 4 : 5) + "\n")  // expect: 2
print((0 ? 2 : 0 ? 4 : 5) + "\n")  // expect: 5
print((1 || 0 && 0) + "\n")        // expect: 1
print((8 - 4 - 2) + "\n")          // expect: 2
print((2 + 3 > 4) + "\n")          // expect: true
local a, b
a = b = 7
print(a + " " + b + "\n")          // expect: 7 7
