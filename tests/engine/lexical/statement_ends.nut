// Statements end at a newline or a semicolon; several fit on one line.
local a = 1; local b = 2; print((a + b) + "\n") // expect: 3
local t = {x = 1}; print(t.x + "\n")           // expect: 1
if (a) { print("if\n") } print("after\n")      // expect: if
                                                // expect: after
local c = a +
  b
print(c + "\n")                                 // expect: 3
;;
print("empty statements\n")                     // expect: empty statements
local f = function() { return 5 }; print(f() + "\n") // expect: 5
