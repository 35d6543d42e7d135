// Default methods of arrays: growing, shrinking, searching.
local a = [1, 2, 3]
a.append(4)
a.push(5)
print(a.len() + " " + a.top() + "\n")          // expect: 5 5
print(a.pop() + " " + a.len() + "\n")          // expect: 5 4
a.insert(0, 0)
a.insert(5, 9)
print(a[0] + " " + a[5] + " " + a.len() + "\n") // expect: 0 9 6
print(a.remove(5) + " " + a.len() + "\n")      // expect: 9 5
a.extend([7, 8])
print(a.len() + " " + a[6] + "\n")             // expect: 7 8
a.reverse()
print(a[0] + " " + a[6] + "\n")                // expect: 8 0
a.resize(3)
print(a.len() + " " + a[2] + "\n")             // expect: 3 4
a.resize(5, "f")
print(a[3] + a[4] + "\n")                      // expect: ff
a.resize(6)
print(a[5] + "\n")                             // expect: null
print(a.find(7) + " " + a.find("nothere") + "\n") // expect: 1 null
print(a.find("f") + "\n")                      // expect: 3
local s = [10, 20, 30, 40, 50]
local slices = [
  [1, null, "20,30,40,50,"], [1, 3, "20,30,"], [-2, null, "40,50,"], [0, -1, "10,20,30,40,"],
  [5, null, ""], [2, 2, ""]
]
foreach (c in slices) {
  local r = c[1] == null ? s.slice(c[0]) : s.slice(c[0], c[1])
  local text = ""
  foreach (v in r) text += v + ","
  if (text != c[2]) print("slice(" + c[0] + ", " + c[1] + "): " + text + "\n")
}
print("slices checked\n")                      // expect: slices checked
try { s.slice(3, 1) } catch (e) { print(e + "\n") } // expect: wrong indexes
try { s.slice(0, 9) } catch (e) { print(e + "\n") } // expect: slice out of range
try { [].pop() } catch (e) { print(e + "\n") }       // expect: empty array
try { [].top() } catch (e) { print(e + "\n") }       // expect: top() on a empty array
try { [1].insert(2, 0) } catch (e) { print(e + "\n") } // expect: index out of range
try { [1].remove(1) } catch (e) { print(e + "\n") }   // expect: idx out of range
try { [1].remove(-1) } catch (e) { print(e + "\n") }  // expect: idx out of range
local c = [1, 2]
c.clear()
print(c.len() + "\n")                          // expect: 0
print(typeof [].tostring() + "\n")             // expect: string
