// Unbounded recursion raises "stack overflow" instead of crashing; the VM goes on.
function down(n) { return 1 + down(n + 1) }
try { down(0) } catch (e) { print(e + "\n") }   // expect: stack overflow
function ok(n) { return n == 0 ? "fine" : ok(n - 1) + "" }
print(ok(100) + "\n")                           // expect: fine
local c = class { function m() { return m() + 1 } }
try { c().m() } catch (e) { print(e + "\n") }   // expect: stack overflow
local g
g = function(x) { return [x].map(function(v) { return g(v) }) }
try { g(1) } catch (e) { print(e + "\n") }      // expect: stack overflow
print("alive\n")                                // expect: alive
