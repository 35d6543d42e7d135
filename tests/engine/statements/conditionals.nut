// if / else chains and nested conditions.
function classify(n) {
  if (n < 0) return "negative"
  else if (n == 0) return "zero"
  else if (n < 10) { return "small" }
  else return "large"
}
foreach (n in [-5, 0, 3, 99]) print(classify(n) + "\n")
// expect: negative
// expect: zero
// expect: small
// expect: large
local x = 5
if (x > 1)
  if (x > 10) print("big\n")
  else print("medium\n")       // expect: medium
if (null) print("no\n") else print("null is false\n") // expect: null is false
if ("") print("empty string is true\n")              // expect: empty string is true
