// Long strings: building, length, slicing far from the start.
local s = ""
for (local i = 0; i < 10000; i++) s += "ab"
print(s.len() + "\n")               // expect: 20000
print(s.slice(19996) + "\n")        // expect: abab
print(s.find("ba", 19990) + "\n")   // expect: 19991
local parts = []
for (local i = 0; i < 1000; i++) parts.append(i.tostring())
local joined = ""
foreach (p in parts) joined += p
print(joined.len() + "\n")          // expect: 2890
print(joined.slice(0, 12) + "\n")   // expect: 012345678910
