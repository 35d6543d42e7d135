// foreach over tables visits every slot once (in no fixed order).
local t = {c = 3, a = 1, b = 2, d = 4}
local keys = []
local sum = 0
foreach (k, v in t) { keys.append(k); sum += v }
keys.sort()
local line = ""
foreach (k in keys) line += k
print(line + " " + sum + "\n")     // expect: abcd 10
local count = 0
foreach (v in t) count++
print(count + "\n")                // expect: 4
foreach (k, v in t) t[k] = v * 10  // assigning existing keys while iterating is safe
print((t.a + t.b + t.c + t.d) + "\n") // expect: 100
local empty = {}
foreach (k, v in empty) print("never\n")
print("end\n")                     // expect: end
