// foreach over arrays gives index and value in order.
foreach (i, v in ["a", "b", "c"]) print(i + "=" + v + "\n")
// expect: 0=a
// expect: 1=b
// expect: 2=c
local total = 0
foreach (v in [1, 2, 3, 4]) {
  if (v == 2) continue
  if (v == 4) break
  total += v
}
print(total + "\n")       // expect: 4
local nested = ""
foreach (row in [[1, 2], [3]])
  foreach (cell in row) nested += cell
print(nested + "\n")      // expect: 123
foreach (v in []) print("never\n")
print("end\n")            // expect: end
