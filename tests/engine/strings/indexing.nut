// s[i] yields the character code; strings are immutable.
local s = "hello"
print(s[0] + "\n")          // expect: 104
print(s[4] + "\n")          // expect: 111
print(typeof s[1] + "\n")   // expect: integer
try { print(s[5]) } catch (e) { print(e + "\n") } // expect: the index '5' does not exist
try { s[0] = 65 } catch (e) { print(e + "\n") }  // expect: trying to set 'string'
foreach (i, c in "hi")
  print(i + ":" + c + "\n")
// expect: 0:104
// expect: 1:105
local n = 0
foreach (c in "") n++
print(n + "\n")             // expect: 0
print(s.len() + "\n")       // expect: 5
print("".len() + "\n")      // expect: 0
