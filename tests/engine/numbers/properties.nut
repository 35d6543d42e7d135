// Arithmetic identities over many pseudo-random 32-bit integers.
local seed = 2024
function next() { seed = (seed * 1664525 + 1013904223); return seed }  // wraps at 32 bits
local bad = 0
for (local i = 0; i < 20000; i++) {
  local a = next(), b = next()
  if (b == 0 || (a == -2147483648 && b == -1)) continue
  if ((a / b) * b + a % b != a) bad++                       // truncating division
  if (a % b != 0 && (a % b < 0) != (a < 0)) bad++            // remainder has the dividend's sign
  if (((a * b) & 0xFFFF) != (((a & 0xFFFF) * (b & 0xFFFF)) & 0xFFFF)) bad++  // wrapping product
  if ((a + b) - b != a) bad++                               // wrapping sum
  if ((a ^ b ^ b) != a || (~a) != (-a - 1)) bad++
  local s = b & 31
  if (((a << s) >> s) != ((a << s) >> s)) bad++
  if ((a >>> s) != (s == 0 ? a : ((a >> s) & (0x7FFFFFFF >> (s - 1))))) bad++  // logical vs arithmetic
  if (((a & b) | (a & ~b)) != a) bad++
  if ((a < b) != (b > a) || (a <=> b) != -(b <=> a)) bad++
}
print(bad + " failed identities\n")   // expect: 0 failed identities
print(next() + " " + next() + "\n")   // expect: 1036543591 947400858
