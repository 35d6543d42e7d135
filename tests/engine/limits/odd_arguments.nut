// Default methods and base functions called with arguments at the edges:
// each returns or raises, none crashes.
local s = "hello", a = [1, 2, 3]
local probes = [
  @() s.slice(0, -100), @() s.slice(-100), @() s.slice(2147483647), @() s.slice(-2147483648, 2147483647),
  @() s.find("l", -1), @() s.find("l", 100), @() s.find("", 5), @() s.find("", 6),
  @() "10".tointeger(1), @() "10".tointeger(99), @() "10".tointeger(-5), @() "10".tointeger(0),
  @() (-1).tochar(), @() (-200).tochar(), @() a.insert(-5, 0), @() a.slice(-100), @() a.slice(0, 2147483647),
  @() a.resize(-2147483648), @() array(-2147483648), @() a.remove(2147483647), @() a[2147483647],
  @() a[-2147483648], @() s[-2147483648], @() s[2147483647], @() 1 << 2147483647, @() a.find(null),
  @() [].sort(), @() [null, null].sort(), @() [1.5, 1].sort(), @() [{}, {}].sort(),
  @() s.toupper().tolower().slice(1, 1), @() getstackinfos(-1), @() getstackinfos(2147483647),
  @() compilestring(""), @() compilestring("", ""), @() newthread(type).call(1), @() newthread(@() suspend()).call(),
  @() collectgarbage(), @() (function(...) { return vargv[100] })(), @() callee(), @() type(callee()),
  @() assert(true, 5), @() format("%s", 1), @() format("%d", "x"), @() format("%99999d", 1), @() format("%.99999f", 1.0)
]
local n = 0
foreach (p in probes) { try { p() } catch (e) {} n++ }
print(n + " probes survived\n")  // expect: 46 probes survived
