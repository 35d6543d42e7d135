// len, find, tolower, toupper, tostring, tointeger (with a base), tofloat.
print("hello".len() + " " + "".len() + "\n")        // expect: 5 0
local finds = [
  ["l", null, 2], ["l", 3, 3], ["z", null, null], ["lo", null, 3], ["h", 1, null], ["hello", null, 0],
  ["o", 4, 4], ["hellos", null, null]
]
foreach (c in finds) {
  local got = c[1] == null ? "hello".find(c[0]) : "hello".find(c[0], c[1])
  if (got != c[2]) print("find(" + c[0] + ", " + c[1] + "): got " + got + "\n")
}
print("finds checked\n")                             // expect: finds checked
print("MiXeD 123".tolower() + " " + "abc1".toupper() + "\n") // expect: mixed 123 ABC1
print("same".tostring() + "\n")                     // expect: same
local ints = [
  ["12abc", null, 12], ["0x1F", null, 0], ["3.9", null, 3], ["-12", null, -12], ["42", null, 42],
  ["ff", 16, 255], ["FF", 16, 255], ["777", 8, 511], ["101", 2, 5], ["z", 36, 35], ["10", 10, 10],
  ["2147483647", null, 2147483647]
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
