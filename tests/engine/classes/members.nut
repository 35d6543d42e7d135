// Adding members before the first instance; class expressions; methods as values.
class K {
  a = 1
}
K.b <- 2
K.newmember("c", 3)
K.rawnewmember("d", 4)
K.hello <- function() { return "hello " + a }
local k = K()
print(k.a + k.b + k.c + k.d + "\n")   // expect: 10
print(k.hello() + "\n")               // expect: hello 1
local Anon = class {
  v = "anonymous class"
  function get() { return v }
}
print(Anon().get() + "\n")            // expect: anonymous class
local m = k.hello
print(m.call(k) + "\n")               // expect: hello 1
print(K.rawin("a") + " " + K.rawin("zz") + "\n") // expect: true false
print(K.rawget("b") + "\n")           // expect: 2
print(k.rawin("a") + " " + k.rawget("c") + "\n") // expect: true 3
k.rawset("a", 100)
print(k.a + "\n")                     // expect: 100
local ns = {}
class ns.Inner { tag = "inner" }
print(ns.Inner().tag + "\n")          // expect: inner
