// Default methods of generators, threads and weak references; null has none.
function g() { yield 1 }
local gen = g()
print(gen.getstatus() + " " + (typeof gen.tostring()) + " " + (gen.weakref().ref() == gen) + "\n") // expect: suspended string true
resume gen
resume gen
print(gen.getstatus() + "\n")                   // expect: dead
local th = newthread(function(x) { suspend(x + 1); return "end" })
print(th.getstatus() + "\n")                    // expect: idle
print(th.call(1) + " " + th.getstatus() + "\n") // expect: 2 suspended
local infos = th.getstackinfos(0)
print(typeof infos + "\n")                      // expect: table
print(th.wakeup() + " " + th.getstatus() + "\n") // expect: end idle
print((th.weakref().ref() == th) + " " + (typeof th.tostring()) + "\n") // expect: true string
local catcher = newthread(function() {
  try { suspend("ready") } catch (e) { return "got " + e }
})
catcher.call()
print(catcher.wakeupthrow("boom") + "\n")       // expect: got boom
local t = {}
local w = t.weakref()
print((w.ref() == t) + " " + (typeof w.tostring()) + " " + (typeof w.weakref()) + "\n") // expect: true string weakref
try { null.tostring() } catch (e) { print(e + "\n") } // expect: the index 'tostring' does not exist
local n = null
try { n.len() } catch (e) { print(e + "\n") }   // expect: the index 'len' does not exist
