// Weak references: ref() gives the target while it lives, null after it is collected.
local t = {name = "target"}
local w = t.weakref()
print(typeof w + " " + w.ref().name + "\n")     // expect: weakref target
print((w.ref() == t) + "\n")                    // expect: true
local holder = [w]
print(typeof holder[0] + "\n")                  // expect: table
function make() {
  local a = {}
  a.self <- a
  return a.weakref()
}
local lost = make()
collectgarbage()
print(lost.ref() + "\n")                        // expect: null
local n = (5).weakref()
print(typeof n + "\n")                          // expect: integer
