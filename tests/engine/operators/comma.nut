// Inside parentheses, a comma evaluates both sides and gives the last.
local a
print((a = 5, a + 1) + " " + a + "\n")       // expect: 6 5
local n = (1, 2, 3)
print(n + "\n")                              // expect: 3
local log = ""
local r = (log += "x", log += "y", log.len())
print(r + " " + log + "\n")                  // expect: 2 xy
for (local i = 0, j = 10; i < 3; i++, j--) log += " " + i + ":" + j
print(log + "\n")                            // expect: xy 0:10 1:9 2:8
