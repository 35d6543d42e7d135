// Globals and slots that change between calls of the same code are seen anew.
function answer() { return 1 }
function ask() { return answer() }
local seen = ""
for (local i = 0; i < 4; i++) {
  seen += ask()
  if (i == 1) ::answer <- function() { return 2 }
}
print(seen + "\n")                      // expect: 1122
delete ::answer
try { ask() } catch (e) { print(e + "\n") } // expect: the index 'answer' does not exist
::answer <- @() 3
print(ask() + "\n")                     // expect: 3
local t = {f = @() "first"}
function callF(o) { return o.f() }
local out = callF(t)
t.f = @() "second"
out += " " + callF(t)
delete t.f
t.setdelegate({f = @() "from delegate"})
out += " " + callF(t)
print(out + "\n")                       // expect: first second from delegate
local g = {}
g.setdelegate({v = 1})
function readV(o) { return o.v }
local vals = "" + readV(g)
g.getdelegate().v = 2
vals += readV(g)
g.v <- 3
vals += readV(g)
print(vals + "\n")                      // expect: 123
