// Conversions and shifts outside the usual range give some integer (or an
// error), never undefined behaviour.
local z = 0.0
local cases = [
  @() (1e10).tointeger(),
  @() (-1e30).tointeger(),
  @() (z / z).tointeger(),
  @() (1.0 / z).tointeger(),
  @() (1e10).tochar().len(),
  @() "99999999999999999999".tointeger(),
  @() "-99999999999999999999".tointeger(),
  @() "7fffffffffffffff".tointeger(16),
  @() 1 << -1,
  @() 1 >> -1,
  @() -1 >>> -1,
  @() 1 << 100,
  @() -2147483648 * -1,
  @() -2147483648 + -2147483648,
  @() 2147483647 * 2147483647,
  @() (-2147483648).tofloat().tointeger()
]
foreach (i, f in cases) {
  local r
  try { r = typeof f() } catch (e) { r = "error" }
  if (r != "integer" && r != "error") print("case " + i + ": " + r + "\n")
}
print("conversions done\n")   // expect: conversions done
print((-2147483648 * -1) + " " + (2147483647 * 2147483647) + "\n") // expect: -2147483648 1
