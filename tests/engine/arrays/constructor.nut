// array(n[, fill]) shares the fill object; growth to many elements.
local a = array(3)
print(a.len() + " " + a[2] + "\n")   // expect: 3 null
local z = array(4, 0)
z[1] = 5
print(z[0] + " " + z[1] + "\n")      // expect: 0 5
local shared = array(2, {})
shared[0].x <- 1
print(shared[1].x + "\n")            // expect: 1
print(array(0).len() + "\n")         // expect: 0
local big = []
for (local i = 0; i < 100000; i++) big.append(i * 2)
print(big.len() + " " + big[99999] + "\n") // expect: 100000 199998
local sum = 0
foreach (v in big) sum += v
print(sum + "\n")                    // expect: 1409965408
