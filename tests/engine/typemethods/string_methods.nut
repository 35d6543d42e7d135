// len, find, tolower, toupper, tostring, tointeger (with a base), tofloat.
print("hello".len() + " " + "".len() + "\n")        // expect: 5 0
local finds = [
  ["l", null, 2], ["l", 3, 3], ["z", null, null], ["lo", null, 3], ["h", 1, null], ["hello", null, 0],
  ["o", 4, 4], ["hellos", null, null],
  // "" is found at every start before the end, never at or past it
  ["", null, 0], ["", 4, 4], ["", 5, null], ["", 9, null], ["l", -1, null]
]
foreach (c in finds) {
  local got = c[1] == null ? "hello".find(c[0]) : "hello".find(c[0], c[1])
  if (got != c[2]) print("find(" + c[0] + ", " + c[1] + "): got " + got + "\n")
}
print("finds checked\n")                             // expect: finds checked
print("MiXeD 123".tolower() + " " + "abc1".toupper() + "\n") // expect: mixed 123 ABC1
// toupper/tolower([start[, end]]) change only that range, taken as slice takes it.
print("hello".toupper(1) + " " + "hello".toupper(1, 3) + " " + "hello".toupper(-1) + " " + "HELLO".tolower(2) + "\n") // expect: hELLO hELlo hellO HEllo
print("hello".toupper(5) + " " + "abc".toupper(1.5) + "\n")  // expect: hello aBC
foreach (r in [[9], [2, 1], [1, 9], [-4]]) {
  try { print(r.len() == 1 ? "abc".toupper(r[0]) : "abc".toupper(r[0], r[1])) } catch (e) print(e + "\n")
}
// expect: wrong indexes
// expect: wrong indexes
// expect: slice out of range
// expect: slice out of range
print("abc".slice() + "\n")                           // expect: abc
print("same".tostring() + "\n")                     // expect: same
local ints = [
  ["12abc", null, 12], ["0x1F", null, 0], ["3.9", null, 3], ["-12", null, -12], ["42", null, 42],
  ["ff", 16, 255], ["FF", 16, 255], ["777", 8, 511], ["101", 2, 5], ["z", 36, 35], ["10", 10, 10],
  ["2147483647", null, 2147483647],
  // beyond the range: the nearest end
  ["2147483648", null, 2147483647], ["-2147483649", null, -2147483648], ["99999999999999999999", null, 2147483647],
  ["ffffffffff", 16, 2147483647],
  // a decimal with a point or an exponent is read as a float and truncated
  ["1e3", null, 1000], ["1.5e3", null, 1500], ["1e+2", null, 100], ["-.5", null, 0], ["+.5e1", null, 5],
  ["1e", null, 1], ["1e-3", null, 0], ["  1e2x", null, 100], ["1e10", null, 2147483647], ["1e3", 16, 483],
  ["1e3", 10, 1000]
]
foreach (c in ints) {
  local got = c[1] == null ? c[0].tointeger() : c[0].tointeger(c[1])
  if (got != c[2] || typeof got != "integer") print("tointeger(" + c[0] + ", " + c[1] + "): got " + got + "\n")
}
print("tointeger checked\n")                         // expect: tointeger checked
try { "abc".tointeger() } catch (e) { print(e + "\n") } // expect: cannot convert the string
try { "".tointeger() } catch (e) { print(e + "\n") }    // expect: cannot convert the string
print("1e3".tofloat() + " " + "2.5".tofloat() + " " + "-0.25".tofloat() + " " + "7".tofloat() + "\n") // expect: 1000 2.5 -0.25 7
print(typeof "7".tofloat() + "\n")                   // expect: float
try { "abc".tofloat() } catch (e) { print(e + "\n") }   // expect: cannot convert the string
// tofloat reads decimals only: no hex, no "inf" or "nan" words.
local floats = [["0x10", 0], ["0x1p3", 0], ["1e", 1], [".5", 0.5], ["5.", 5], ["1..2", 1], ["-0", 0], ["2.5x", 2.5]]
foreach (c in floats) {
  local got = c[0].tofloat()
  if (got != c[1] || typeof got != "float") print("tofloat(" + c[0] + "): got " + got + "\n")
}
print("tofloat checked\n")                           // expect: tofloat checked
foreach (w in ["inf", "-inf", "nan", "infinity", "-", ".", "e5"]) {
  try { print(w + " gave " + w.tofloat() + "\n") } catch (e) {}
}
print("words refused\n")                             // expect: words refused
