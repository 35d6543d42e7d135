// <- creates or overwrites, = needs an existing slot, reads of missing slots fail.
local t = {}
t.a <- 1
t.a <- 2
print(t.a + "\n")                  // expect: 2
t.a = 3
print(t.a + "\n")                  // expect: 3
try { t.b = 1 } catch (e) { print(e + "\n") }    // expect: the index 'b' does not exist
try { print(t.c) } catch (e) { print(e + "\n") } // expect: the index 'c' does not exist
try { t[null] <- 1 } catch (e) { print(e + "\n") } // expect: null cannot be used as index
t[1] <- "int"
t[1.0] <- "float"
t["1"] <- "string"
t[true] <- "bool"
print(t.len() + "\n")              // expect: 5
print(t[1] + " " + t[1.0] + " " + t["1"] + " " + t[true] + "\n") // expect: int float string bool
t[-1] <- "negative"
t[2147483647] <- "max"
print(t[-1] + " " + t[2147483647] + "\n") // expect: negative max
local key = {}
t[key] <- "table key"
print(t[key] + "\n")               // expect: table key
print(t.rawin(key) + "\n")         // expect: true
print(t.rawin({}) + "\n")          // expect: false
::rootslot <- "root"
print(rootslot + " " + ::rootslot + " " + getroottable().rootslot + "\n") // expect: root root root
