// Sorting inputs that are hard for naive quicksorts finishes and is correct.
local n = 50000
function sorted(a) { for (local i = 1; i < a.len(); i++) if (a[i - 1] > a[i]) return false; return true }
local patterns = {
  ascending = function(i) { return i }
  descending = function(i) { return n - i }
  equal = function(i) { return 7 }
  organ = function(i) { return i < n / 2 ? i : n - i }
  sawtooth = function(i) { return i % 100 }
}
local names = []
foreach (name, f in patterns) names.append(name)
names.sort()
foreach (name in names) {
  local a = array(n)
  for (local i = 0; i < n; i++) a[i] = patterns[name](i)
  local b = clone a
  a.sort()
  b.sort(@(x, y) x <=> y)
  print(name + " " + sorted(a) + " " + sorted(b) + "\n")
}
// expect: ascending true true
// expect: descending true true
// expect: equal true true
// expect: organ true true
// expect: sawtooth true true
