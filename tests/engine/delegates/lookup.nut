// 3.x delegates: lookups that miss go to the delegate; = writes where found; <- creates here.
local d = {shared = "from delegate", counter = 0, function hello() { return "hello " + name }}
local t = {name = "t"}
t.setdelegate(d)
print((t.getdelegate() == d) + "\n")    // expect: true
print(t.shared + "\n")                  // expect: from delegate
print(t.hello() + "\n")                 // expect: hello t
t.counter = 5                            // found only in the delegate: writes the delegate
print(d.counter + " " + t.rawin("counter") + "\n") // expect: 5 false
t.counter <- 7                           // <- always creates in the table itself
print(d.counter + " " + t.counter + "\n") // expect: 5 7
print(("shared" in t) + "\n")           // expect: false
print(t.rawin("shared") + "\n")         // expect: false
try { t.rawget("shared") } catch (e) { print(e + "\n") } // expect: the index doesn't exist
t.rawset("shared", "own")
print(t.shared + " " + d.shared + "\n") // expect: own from delegate
t.rawdelete("shared")
print(t.shared + "\n")                  // expect: from delegate
local base = {deep = "deepest"}
d.setdelegate(base)
print(t.deep + "\n")                    // expect: deepest
try { base.setdelegate(t) } catch (e) { print(e + "\n") } // expect: delegate cycle
t.setdelegate(null)
print(t.getdelegate() + "\n")           // expect: null
try { print(t.shared) } catch (e) { print(e + "\n") } // expect: the index 'shared' does not exist
