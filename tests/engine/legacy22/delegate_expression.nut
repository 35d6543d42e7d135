// 2.2: the delegate d : t expression and the parent pseudo slot.
local d = {greet = function() { return "hi from " + name }, kind = "delegate"}
local t = delegate d : {name = "t"}
print(t.greet() + " " + t.kind + "\n")   // expect: hi from t delegate
print((t.parent == d) + "\n")            // expect: true
print(t.name + "\n")                     // expect: t
local plain = {}
print(plain.parent + "\n")               // expect: null
local chain = delegate (delegate {deep = "deep"} : {}) : {}
print(chain.deep + "\n")                 // expect: deep
class B { function who() { return "B" } }
class D extends B {}
print((D.parent == B) + "\n")            // expect: true
