// Default methods of tables.
local t = {a = 1, b = 2, c = 3}
print(t.len() + "\n")                          // expect: 3
print(t.rawget("b") + "\n")                    // expect: 2
try { t.rawget("zz") } catch (e) { print(e + "\n") } // expect: the index doesn't exist
t.rawset("d", 4)
print(t.d + " " + t.rawin("d") + " " + t.rawin("e") + "\n") // expect: 4 true false
print(t.rawdelete("d") + " " + t.rawin("d") + "\n") // expect: 4 false
local keys = t.keys()
keys.sort()
print(keys.len() + " " + keys[0] + keys[1] + keys[2] + "\n") // expect: 3 abc
local values = t.values()
values.sort()
print(values[0] + " " + values[2] + "\n")      // expect: 1 3
local odd = t.filter(@(k, v) v % 2 == 1)
print(odd.len() + " " + ("a" in odd) + " " + ("b" in odd) + "\n") // expect: 2 true false
local doubled = t.map(function(...) { return vargv[vargv.len() - 1] * 2 })
print(doubled.a + doubled.b + doubled.c + " " + t.a + "\n") // expect: 12 1
print((typeof t.tostring()) + "\n")            // expect: string
print((t.weakref().ref() == t) + "\n")         // expect: true
t.clear()
print(t.len() + "\n")                          // expect: 0
local d = {x = 1}
local child = {}
child.setdelegate(d)
print((child.getdelegate() == d) + " " + ({}.getdelegate()) + "\n") // expect: true null
