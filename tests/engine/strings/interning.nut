// Equal strings made in different ways are equal and name the same slot,
// at every length (short, medium and long strings).
local long = ""
for (local i = 0; i < 600; i++) long += (i * 7 % 26 + 97).tochar()
local t = {}
for (local n = 0; n <= 500; n++) t[long.slice(0, n)] <- n
local bad = 0
for (local n = 0; n <= 496; n++) {
  local built = ""
  for (local i = 0; i < n; i++) built += long[i].tochar()
  local sliced = long.slice(104, 104 + n)  // the text repeats every 26 bytes
  if (built != long.slice(0, n)) bad++
  if (!(built in t) || t[built] != n) bad++
  if (sliced != built || t[sliced] != n) bad++
  if ((built <=> long.slice(0, n)) != 0) bad++
}
print(bad + " " + t.len() + "\n")  // expect: 0 501
collectgarbage()
local again = 0
for (local n = 0; n <= 500; n += 50) if (t[long.slice(0, n)] == n) again++
print(again + "\n")                // expect: 11
