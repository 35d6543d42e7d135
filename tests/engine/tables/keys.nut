// Keys: strings with zero bytes, integer and float keys, keys of every type.
local t = {}
t["a\0b"] <- 1
t["a"] <- 2
t["a\0c"] <- 3
print(t.len() + " " + t["a\0b"] + " " + t["a"] + " " + t["a\0c"] + "\n") // expect: 3 1 2 3
local n = {}
n[0] <- "zero"
n[0.5] <- "half"
n[-0.5] <- "minus half"
n[100000] <- "big"
print(n[0] + " " + n[0.5] + " " + n[-0.5] + " " + n[100000] + "\n") // expect: zero half minus half big
local f = function() {}
local arr = []
local cls = class {}
local kinds = {}
kinds[f] <- "function"
kinds[arr] <- "array"
kinds[cls] <- "class"
kinds[false] <- "false"
print(kinds[f] + " " + kinds[arr] + " " + kinds[cls] + " " + kinds[false] + "\n") // expect: function array class false
print((arr in kinds) + " " + ([] in kinds) + "\n") // expect: true false
local sparse = {}
for (local i = 0; i < 100; i++) sparse[i * 1000003] <- i
local ok = true
for (local i = 0; i < 100; i++) if (sparse[i * 1000003] != i) ok = false
print(ok + " " + sparse.len() + "\n")   // expect: true 100
