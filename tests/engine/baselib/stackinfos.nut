// getstackinfos(level): {func, src, line, locals}, or null past the last frame.
function probe(arg) {
  local inside = "yes"
  return getstackinfos(1)
}
local info = probe(7)
print(info.func + " " + info.src + " " + info.line + "\n")     // expect: probe stackinfos.nut 4
print(info.locals.arg + " " + info.locals.inside + "\n")      // expect: 7 yes
local top = getstackinfos(1)
print(top.func + " " + top.line + "\n")                      // expect: main 9
print(getstackinfos(50) + "\n")                              // expect: null
function outer() { local r = inner(); return r }
function inner() { return getstackinfos(2).func }
print(outer() + "\n")                                        // expect: outer
