// Nested integer loops with arithmetic and bit operations.
local acc = 0
for (local i = 0; i < 3000; i++) {
  for (local j = 0; j < 3000; j++) {
    acc = (acc + (((i ^ j) & 0xFF) * 3 + (i >> 2) - (j & 7))) & 0xFFFFFF
  }
}
print(acc + "\n")
