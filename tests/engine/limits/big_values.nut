// Large strings, arrays and tables within ordinary memory.
local s = "x"
for (local i = 0; i < 20; i++) s += s
print(s.len() + "\n")                 // expect: 1048576
local a = array(1000000, 7)
print(a.len() + " " + a[999999] + "\n") // expect: 1000000 7
a.resize(10)
print(a.len() + "\n")                 // expect: 10
local t = {}
for (local i = 0; i < 200000; i++) t[i] <- i
print(t.len() + " " + t[199999] + "\n") // expect: 200000 199999
