// Generators: yield, resume, the final return value, status, dead generators.
function counter(limit) {
  for (local i = 1; i <= limit; i++) yield i * 10
  return "finished"
}
local g = counter(2)
print(typeof g + " " + g.getstatus() + "\n")   // expect: generator suspended
print((resume g) + "\n")                         // expect: 10
print((resume g) + "\n")                         // expect: 20
print(g.getstatus() + "\n")                    // expect: suspended
print((resume g) + "\n")                         // expect: finished
print(g.getstatus() + "\n")                    // expect: dead
try { resume g } catch (e) { print(e + "\n") } // expect: resuming dead generator
function bare() { yield; yield 5 }
local b = bare()
print((resume b) + "\n")                         // expect: null
print((resume b) + "\n")                         // expect: 5
local started = false
function lazy() { started = true; yield 1 }
local l = lazy()
print(started + "\n")                          // expect: false
resume l
print(started + "\n")                          // expect: true
