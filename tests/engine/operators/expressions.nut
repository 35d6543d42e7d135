// Assignment and <- are expressions; in, instanceof, typeof, delete, clone.
local t = {}
print((t.k <- 5) + "\n")          // expect: 5
local a
local b = (a = 3) + 1
print(a + " " + b + "\n")         // expect: 3 4
print(("k" in t) + "\n")          // expect: true
print(("len" in t) + "\n")        // expect: false
print((1 in [5, 6]) + "\n")       // expect: true
print((2 in [5, 6]) + "\n")       // expect: false
print((delete t.k) + "\n")        // expect: 5
print(("k" in t) + "\n")          // expect: false
local src = {x = 1, inner = {y = 2}}
local c = clone src
c.x = 10
c.inner.y = 20
print(src.x + " " + src.inner.y + "\n") // expect: 1 20
local arr = [1, [2]]
local arr2 = clone arr
arr2[0] = 9
arr2[1][0] = 8
print(arr[0] + " " + arr[1][0] + "\n")  // expect: 1 8
class K {}
local k = K()
print((k instanceof K) + "\n")    // expect: true
print(typeof k + "\n")            // expect: instance
local d = {}
d[1] <- "one"
print((delete d[1]) + "\n")       // expect: one
local x = 3
local y = x > 2 ? "big" : "small"
print(y + "\n")                   // expect: big
