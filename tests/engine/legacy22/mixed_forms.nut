// Scripts mixing 2.2 and 3.x forms run unchanged; 3.x holds where they disagree.
local t = {x = 1}; print(t.x + "\n")     // expect: 1
print("\x414" + "\n")                    // expect: A4
print("1e3".tofloat() + "\n")            // expect: 1000
print([3, 1, 2].sort() != null)          // 3.x sort returns the array
print("\n")                              // expect: true
function both(...) { return vargc + vargv.len() }
print(both(1, 2) + "\n")                 // expect: 4
local n = 5
local lam = @() n
local fv = function():(n) { return n }
n = 6
print(lam() + " " + fv() + "\n")         // expect: 6 5
