// Identifiers: letters, digits, underscores; case matters; keywords are reserved.
local _a = 1, a_1 = 2, A = 3, a = 4
print(_a + a_1 + A + a + "\n") // expect: 10
local t = {}
t["while"] <- "keyword as a string key"
print(t["while"] + "\n")       // expect: keyword as a string key
local __x__ = "under"
print(__x__ + "\n")            // expect: under
try { compilestring("local while = 1") } catch (e) { print(e + "\n") } // expect: expected 'IDENTIFIER'
