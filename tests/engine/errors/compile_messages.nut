// Compile errors through compilestring raise the bare message: [expected message, source].
local cases = [
  ["expression expected",                "local x = ;"],
  ["end of statement expected (; or lf)", "local x = 1 2"],
  ["expected 'IDENTIFIER'",              "local = 5"],
  ["expected '}'",                       "switch (x) { default: y = 1; case 1: y = 2 }"],
  ["expected ')'",                       "local x = 1; if (x { }"],
  ["can't assign expression",            "const C = 1; C = 2"],
  ["can't assign expression",            "1 = 2"],
  ["too many digits for an Hex number",  "local h = 0x123456789"],
  ["constant too long",                  "local c = 'ab'"],
  ["empty constant",                     "local c = ''"],
  ["unrecognised escaper char",          "local s = \"\\q\""],
  ["hexadecimal number expected",        "local s = \"\\xZ\""],
  ["newline in a constant",              "local s = \"abc\nprint(s)"],
  ["unfinished string",                  "local s = \"abc"],
  ["expected 'IDENTIFIER'",              "function f() {\n  local = 1\n}\nlocal y = ;"],
  ["expression expected",                "local g = function() { return ) }\nlocal z = ;"]
]
local failures = 0
foreach (i, c in cases) {
  local got = "compiled"
  try { compilestring(c[1]) } catch (e) { got = e }
  if (got != c[0]) {
    failures++
    print("case " + i + ": expected \"" + c[0] + "\", got \"" + got + "\"\n")
  }
}
print(failures + " mismatches\n") // expect: 0 mismatches
// Rejected forms whose exact message is not fixed.
foreach (src in ["local x = +5", "local y = .5", "local a = [1, 2", "function (", "class { x = }", "local t = {a = 1; b = 2}", "try {} finally {}"]) {
  local ok = true
  try { compilestring(src) } catch (e) { ok = false }
  print(ok ? "accepted: " + src + "\n" : "rejected\n")
}
// expect: rejected
// expect: rejected
// expect: rejected
// expect: rejected
// expect: rejected
// expect: rejected
// expect: rejected
