// ++ and -- in prefix and postfix forms, on locals, slots and elements.
local i = 5
print(i++ + "\n")     // expect: 5
print(i + "\n")       // expect: 6
print(++i + "\n")     // expect: 7
print(i-- + "\n")     // expect: 7
print(--i + "\n")     // expect: 5
local t = {n = 1}
t.n++
++t.n
print(t.n + "\n")     // expect: 3
local a = [10, 20]
a[1]--
print(a[1] + "\n")    // expect: 19
print((a[0]++ + a[0]) + "\n") // expect: 21
local f = 1.5
f++
print(f + "\n")       // expect: 2.5
::g <- 0
::g++
print(::g + "\n")     // expect: 1
