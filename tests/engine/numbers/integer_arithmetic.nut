// 32-bit integer arithmetic: wrapping, truncating division, remainder sign.
local max = 2147483647, min = -2147483648
print((max + 1) + "\n")          // expect: -2147483648
print((min - 1) + "\n")          // expect: 2147483647
print((65536 * 65536) + "\n")    // expect: 0
print((max * 2) + "\n")          // expect: -2
print((-min) + "\n")             // expect: -2147483648
print((-7 / 2) + "\n")           // expect: -3
print((7 / -2) + "\n")           // expect: -3
print((7 / 2) + "\n")            // expect: 3
print((-7 % 2) + "\n")           // expect: -1
print((7 % -2) + "\n")           // expect: 1
print((-7 % -2) + "\n")          // expect: -1
print((6 % 3) + "\n")            // expect: 0
print((2 + 3 * 4) + "\n")        // expect: 14
print(((2 + 3) * 4) + "\n")      // expect: 20
print((2 * 3 % 4) + "\n")        // expect: 2
print((10 - 3 - 2) + "\n")       // expect: 5
print((100 / 10 / 5) + "\n")     // expect: 2
print(-(-5) + "\n")              // expect: 5
local i = 5
i += 3; print(i + "\n")          // expect: 8
i -= 10; print(i + "\n")         // expect: -2
i *= -4; print(i + "\n")         // expect: 8
i /= 3; print(i + "\n")          // expect: 2
i %= 2; print(i + "\n")          // expect: 0
local big = 1000000
print((big * big) + "\n")        // expect: -727379968
print(typeof (7 / 2) + "\n")     // expect: integer
