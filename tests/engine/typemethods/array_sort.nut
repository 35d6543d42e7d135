// sort(): numbers numerically, strings byte-wise, comparators, errors, 3.x returns the array.
function show(a) { local t = ""; foreach (v in a) t += v + " "; return t + "|" }
print(show([3, 1.5, 2, -7, 0].sort()) + "\n")        // expect: -7 0 1.5 2 3 |
print(show(["b", "B", "a", "10", "9"].sort()) + "\n") // expect: 10 9 B a b |
print(show([5, 3, 9].sort(@(x, y) y <=> x)) + "\n")   // expect: 9 5 3 |
print(show([5, 3, 9].sort(function(x, y) { return x > y ? 1 : (x < y ? -1 : 0) })) + "\n") // expect: 3 5 9 |
print(show([3, 1, 2].sort(@(x, y) (x - y) * 0.5)) + "\n")     // expect: 1 2 3 |
local byLen = ["ccc", "a", "bb"]
byLen.sort(@(x, y) x.len() - y.len())
print(show(byLen) + "\n")                             // expect: a bb ccc |
local arr = [2, 1]
print((arr.sort() == arr) + "\n")                     // expect: true
local mixed = "sorted"
try { [1, "a", 2].sort() } catch (e) { mixed = e.slice(0, 18) }
print(mixed + "\n")                                   // expect: comparison between
try { [2, 1, 3].sort(@(x, y) "bad") } catch (e) { print(e + "\n") } // expect: numeric value expected as return value of the compare function
local boolOk = true
try { [3, 1, 2].sort(@(x, y) x > y) } catch (e) { boolOk = false }
print("bool comparator accepted: " + boolOk + "\n")   // expect: bool comparator accepted: true
local seed = 12345
local big = []
for (local i = 0; i < 2000; i++) {
  seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
  big.append(seed % 10000)
}
big.sort()
local sorted = true
for (local i = 1; i < big.len(); i++) if (big[i - 1] > big[i]) sorted = false
print(sorted + " " + big.len() + "\n")                // expect: true 2000
print(show([].sort()) + show([1].sort()) + "\n")      // expect: |1 |
