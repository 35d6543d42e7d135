// How a class may change: `=` through the class is refused, `<-` adds
// members until an instance exists and methods after that too.
class S { static count = 0; x = 1; function f() { return 1 } }
function t(f) { try { f(); return "ok" } catch (e) { return e } }
print(t(@() S.count = 5) + "\n")             // expect: trying to set 'class'
print(t(function() { S.count++ }) + "\n")    // expect: trying to set 'class'
print(t(@() S.x = 5) + "\n")                 // expect: trying to set 'class'
print(t(@() S.nope = 5) + "\n")              // expect: trying to set 'class'
S.y <- 2
local s = S()
print(s.x + " " + s.y + " " + S.count + "\n") // expect: 1 2 0
S.g <- function() { return "added " + x }
S.f <- function() { return 2 }
print(s.g() + " " + s.f() + " " + S().g() + "\n")  // expect: added 1 2 added 1
print(t(@() S.z <- 3) + "\n")                // expect: trying to modify a class that has already been instantiated
print(t(function() { delete s.x }) + "\n")    // expect: cannot delete a slot from instance
print(t(function() { delete S.x }) + "\n")    // expect: attempt to delete a slot from a class
print(t(function() { local n = 5; class Q extends n {} }) + "\n")   // expect: trying to inherit from a integer
print(t(@() S.getattributes("nope")) + "\n") // expect: wrong index
print(t(@() S.setattributes("nope", 1)) + "\n") // expect: wrong index
