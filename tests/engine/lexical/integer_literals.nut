// Integer literals: decimal, hex, octal, character constants.
print(123 + "\n")          // expect: 123
print(0x1F + "\n")         // expect: 31
print(0XaB + "\n")         // expect: 171
print(0xff + "\n")         // expect: 255
print(0123 + "\n")         // expect: 83
print(08 + "\n")           // expect: 8
print(0 + "\n")            // expect: 0
print(0x + "\n")           // expect: 0
print(0x7FFFFFFF + "\n")   // expect: 2147483647
print(0xFFFFFFFF + "\n")   // expect: -1
print(0x80000000 + "\n")   // expect: -2147483648
print(2147483647 + "\n")   // expect: 2147483647
print(2147483648 + "\n")   // expect: -2147483648
print(-2147483648 + "\n")  // expect: -2147483648
print('a' + "\n")          // expect: 97
print('A' + "\n")          // expect: 65
print('\n' + "\n")         // expect: 10
print('\0' + "\n")         // expect: 0
print('\\' + "\n")         // expect: 92
print('\'' + "\n")         // expect: 39
print('"' + "\n")          // expect: 34
print('\x41' + "\n")       // expect: 65
print(typeof 'a' + "\n")   // expect: integer
print(typeof 0x10 + "\n")  // expect: integer
