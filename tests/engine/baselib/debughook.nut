// setdebughook sees calls, returns and lines of code compiled with debug info.
enabledebuginfo(true)
local events = {}
local fn = compilestring("function traced(x) {\n  local y = x + 1\n  return y\n}")
fn()
setdebughook(function(type, src, line, name) {
  local t = typeof type == "integer" ? type.tochar() : type
  if (name == "traced") events[t] <- true
})
traced(1)
setdebughook(null)
traced(2)
local seen = []
foreach (k, v in events) seen.append(k)
seen.sort()
local line = ""
foreach (s in seen) line += s
print(line + "\n")   // expect: clr
