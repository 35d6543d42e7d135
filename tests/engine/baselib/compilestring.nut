// compilestring: returns a closure, raises bare compile errors, names the buffer.
local f = compilestring("return 6 * 7")
print(f() + "\n")                               // expect: 42
print(compilestring("return 1").getinfos().src + "\n") // expect: unnamedbuffer
print(compilestring("return 1", "mybuf").getinfos().src + "\n") // expect: mybuf
try { compilestring("local = 1", "named") } catch (e) { print(e + "\n") } // expect: expected 'IDENTIFIER'
local withArgs = compilestring("return vargv.len()")
print(withArgs(1, 2, 3) + "\n")                 // expect: 3
local defines = compilestring("function fromString() { return \"defined\" }")
defines()
print(fromString() + "\n")                      // expect: defined
local thisTest = compilestring("return this.tag")
print(thisTest.call({tag = "env"}) + "\n")      // expect: env
