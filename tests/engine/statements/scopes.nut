// Block scopes, shadowing, multiple declarations, locals vs globals.
local a = 1, b = 2, c
print(a + " " + b + " " + c + "\n")   // expect: 1 2 null
{
  local a = "inner"
  print(a + "\n")                      // expect: inner
}
print(a + "\n")                        // expect: 1
::g <- "global"
local g = "local"
print(g + " " + ::g + "\n")            // expect: local global
function readsGlobal() { return g }
print(readsGlobal() + "\n")            // expect: local
for (local i = 0; i < 1; i++) { local a = "loop"; print(a + "\n") } // expect: loop
print(a + "\n")                        // expect: 1
try { undefined_name } catch (e) { print(e + "\n") } // expect: the index 'undefined_name' does not exist
