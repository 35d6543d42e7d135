// newthread and suspend from the base library.
local t = newthread(function(a, b) { return a + b })
print(t.call(2, 3) + "\n")      // expect: 5
try { newthread(5) } catch (e) { print("refused\n") } // expect: refused
