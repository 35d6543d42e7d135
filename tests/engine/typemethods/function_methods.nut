// call, pcall, acall, pacall, bindenv, getinfos, getroot/setroot of functions.
function describe(a, b) { return this.tag + ":" + a + b }
local env = {tag = "env"}
print(describe.call(env, 1, 2) + "\n")          // expect: env:12
print(describe.pcall(env, 3, 4) + "\n")         // expect: env:34
print(describe.acall([env, 5, 6]) + "\n")       // expect: env:56
print(describe.pacall([env, 7, 8]) + "\n")      // expect: env:78
local bound = describe.bindenv({tag = "bound"})
print(bound(1, 1) + "\n")                       // expect: bound:11
local holder = {tag = "holder", m = bound}
print(holder.m(2, 2) + "\n")                    // expect: bound:22
print(bound.call({tag = "ignored"}, 3, 3) + "\n") // expect: bound:33
function fails() { throw "pcall error" }
try { fails.pcall(this) } catch (e) { print("caught " + e + "\n") } // expect: caught pcall error
try { describe.acall([env, 1]) } catch (e) { print(e + "\n") } // expect: wrong number of parameters (2 passed, 3 required)
function withDefaults(x, y = 5) {}
function withRest(x, ...) {}
local info = withDefaults.getinfos()
print(info.name + " " + info.native + " " + info.src + "\n") // expect: withDefaults false function_methods.nut
local params = ""
foreach (p in info.parameters) params += p + ","
print(params + "\n")                            // expect: this,x,y,
print(info.defparams.len() + " " + info.defparams[0] + " " + (info.varargs ? "varargs" : "fixed") + "\n") // expect: 1 5 fixed
print((withRest.getinfos().varargs ? "varargs" : "fixed") + "\n") // expect: varargs
local ninfo = print.getinfos()
print(ninfo.native + "\n")                      // expect: true
local lam = @(q) q
print(lam.getinfos().parameters.len() + "\n")   // expect: 2
print((describe.getroot() == getroottable()) + "\n") // expect: true
local alt = {tag = "alt root", print = print}
local reader = compilestring("return ::tag")
reader.setroot(alt)
print(reader() + "\n")                          // expect: alt root
print((typeof describe.tostring()) + " " + (describe.weakref().ref() == describe) + "\n") // expect: string true
