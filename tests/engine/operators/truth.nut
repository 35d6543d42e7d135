// False values are null, false, 0 and 0.0; everything else is true.
local values = [null, false, 0, 0.0, "", [], {}, 1, -1, 0.5, "0", true]
local line = ""
foreach (v in values) line += (v ? "T" : "F")
print(line + "\n")                 // expect: FFFFTTTTTTTT
print((!0) + "\n")                 // expect: true
print((!"") + "\n")                // expect: false
print((!null) + "\n")              // expect: true
print(typeof !1 + "\n")            // expect: bool
print((!!5) + "\n")                // expect: true
