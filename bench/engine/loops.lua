-- Nested integer loops with arithmetic and bit operations.
local acc = 0
for i = 0, 2999 do
  for j = 0, 2999 do
    acc = (acc + (((i ~ j) & 0xFF) * 3 + (i >> 2) - (j & 7))) & 0xFFFFFF
  end
end
print(acc)
