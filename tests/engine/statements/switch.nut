// switch: fall-through, default, strings, expressions as cases, break inside loops.
function name(v) {
  local out = ""
  switch (v) {
    case 1: out += "one "
    case 2: out += "two "; break
    case "s": out += "string "; break
    case 1.5: out += "float "; break
    default: out += "other "
  }
  return out + "|"
}
foreach (v in [1, 2, "s", 1.5, 7, null]) print(name(v) + "\n")
// expect: one two |
// expect: two |
// expect: string |
// expect: float |
// expect: other |
// expect: other |
local base = 3
local r = ""
switch (4) {
  case base: r = "three"; break
  case base + 1: r = "four"; break
}
print(r + "\n")                 // expect: four
local hit = "none"
switch (9) { case 1: hit = "one" }
print(hit + "\n")               // expect: none
local log = ""
for (local i = 0; i < 4; i++) {
  switch (i) {
    case 1: continue
    case 3: break
    default: log += i
  }
  log += "."
}
print(log + "\n")               // expect: 0.2..
switch (1) {}
print("empty switch\n")         // expect: empty switch
