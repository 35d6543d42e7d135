// Bitwise operators at 32 bits: >> arithmetic, >>> logical.
print((0xF0 & 0x3C) + "\n")      // expect: 48
print((0xF0 | 0x0F) + "\n")      // expect: 255
print((0xFF ^ 0x0F) + "\n")      // expect: 240
print((~0) + "\n")               // expect: -1
print((~5) + "\n")               // expect: -6
print((1 << 4) + "\n")           // expect: 16
print((1 << 31) + "\n")          // expect: -2147483648
print((0x40000000 << 1) + "\n")  // expect: -2147483648
print((-8 >> 1) + "\n")          // expect: -4
print((-8 >>> 28) + "\n")        // expect: 15
print((-1 >>> 0) + "\n")         // expect: -1
print((-1 >>> 1) + "\n")         // expect: 2147483647
print((0x80000000 >> 31) + "\n") // expect: -1
print((0x80000000 >>> 31) + "\n") // expect: 1
print((6 & 3) + "\n")            // expect: 2
print((1 << 2 + 1) + "\n")       // expect: 8
print((0xFFFFFFFF & 0xFF) + "\n") // expect: 255
local x = 0x12345678
print(((x >> 8) & 0xFF) + "\n")  // expect: 86
