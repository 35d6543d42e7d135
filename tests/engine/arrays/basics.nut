// Array literals, indexing, bounds, references.
local a = [1, "two", 3.0, null, [5]]
print(a.len() + "\n")          // expect: 5
print(a[1] + " " + a[4][0] + "\n") // expect: two 5
print(a[3] + "\n")             // expect: null
print(a[1.0] + "\n")           // expect: two
print(a[1.9] + "\n")           // expect: two
try { a[6] } catch (e) { print(e + "\n") }      // expect: the index '6' does not exist
try { a[-1] } catch (e) { print(e + "\n") }     // expect: the index '-1' does not exist
try { a[5] = 1 } catch (e) { print(e + "\n") }  // expect: the index '5' does not exist
try { a.x <- 1 } catch (e) { print(e + "\n") }  // expect: indexing array with string
a[0] = "first"
print(a[0] + "\n")             // expect: first
local b = a
b[0] = "shared"
print(a[0] + "\n")             // expect: shared
print([].len() + "\n")         // expect: 0
local m = [[1, 2], [3, 4]]
m[1][0] += 10
print(m[1][0] + "\n")          // expect: 13
print(typeof a + "\n")         // expect: array
