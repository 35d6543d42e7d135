// + with a string on either side concatenates the other operand's text.
local cases = [
  ["a" + 1.5, "a1.5"],
  [1 + "a", "1a"],
  ["a" + true, "atrue"],
  ["a" + false, "afalse"],
  ["a" + 'b', "a98"],
  [1 + 2 + "a", "3a"],
  ["a" + 1 + 2, "a12"],
  ["a" + null, "anull"],
  [null + "a", "nulla"],
  ["x" + -5, "x-5"],
  ["f" + 0.5, "f0.5"],
  ["e" + 1e10, "e1e+10"],
  ["" + "", ""],
  ["ab" + "cd", "abcd"]
]
foreach (i, c in cases)
  if (c[0] != c[1]) print("case " + i + ": got '" + c[0] + "', expected '" + c[1] + "'\n")
print("done\n") // expect: done
local s = "x"
s += 1
s += "y"
print(s + "\n") // expect: x1y
class Named {
  function _tostring() { return "named!" }
}
print("is " + Named() + "\n") // expect: is named!
local t = "" + {}
print((t.find("(table : 0x") == 0) + "\n") // expect: true
