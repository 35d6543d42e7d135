// break, continue and return work through try blocks; state after a caught error.
local log = ""
for (local i = 0; i < 5; i++) {
  try {
    if (i == 1) continue
    if (i == 3) break
    log += i
  } catch (e) {}
}
print(log + "\n")                // expect: 02
function early() {
  try { return "returned" } catch (e) {}
  return "fell through"
}
print(early() + "\n")            // expect: returned
local n = 0
while (true) {
  try { n++; if (n > 2) throw "stop" } catch (e) { break }
}
print(n + "\n")                  // expect: 3
local caught = 0
for (local i = 0; i < 1000; i++) {
  try { local z = 0; local r = i / z } catch (e) { caught++ }
}
print(caught + "\n")             // expect: 1000
function nestedReturn() {
  foreach (v in [1, 2, 3]) {
    try {
      try { if (v == 2) return "found " + v } catch (e) {}
    } catch (e) {}
  }
  return "none"
}
print(nestedReturn() + "\n")     // expect: found 2
