// A for loop variable is one variable for all iterations; a body local is fresh each time.
local shared = []
for (local i = 0; i < 3; i++) shared.append(@() i)
local line = ""
foreach (f in shared) line += f()
print(line + "\n")                  // expect: 333
local fresh = []
for (local i = 0; i < 3; i++) {
  local j = i
  fresh.append(@() j)
}
line = ""
foreach (f in fresh) line += f()
print(line + "\n")                  // expect: 012
local w = [], k = 0
while (k < 3) {
  local copy = k * 10
  w.append(@() copy)
  k++
}
line = ""
foreach (f in w) line += f() + ","
print(line + "\n")                  // expect: 0,10,20,
