// foreach over a generator counts from 0 and resumes it each step.
function letters() { yield "a"; yield "b"; yield "c" }
foreach (i, v in letters()) if (v != null) print(i + " " + v + "\n")
// expect: 0 a
// expect: 1 b
// expect: 2 c
function naturals() { local n = 0; while (true) yield n++ }
local total = 0
foreach (v in naturals()) {
  if (v > 100) break
  total += v
}
print(total + "\n")   // expect: 5050
