// Every runtime error message, raised and caught: [expected message, code].
class K {}
local cases = [
  ["the index 'x' does not exist",            function() { local t = {}; return t.x }],
  ["the index 'x' does not exist",            function() { local t = {}; t.x = 1 }],
  ["division by zero",                        function() { local z = 0; return 1 / z }],
  ["modulo by zero",                          function() { local z = 0; return 1 % z }],
  ["attempt to call 'null'",                  function() { local n = null; n() }],
  ["attempt to call 'integer'",               function() { local n = 5; n() }],
  ["attempt to call 'string'",                function() { local n = "s"; n() }],
  ["attempt to call 'table'",                 function() { local n = {}; n() }],
  ["trying to set 'null'",                    function() { local n = null; n.x = 1 }],
  ["indexing null with string",               function() { local n = null; n.x <- 1 }],
  ["indexing integer with string",            function() { local n = 1; n.x <- 2 }],
  ["indexing array with string",              function() { local a = []; a.x <- 1 }],
  ["arith op + on between 'table' and 'integer'", function() { local t = {}; return t + 1 }],
  ["attempt to negate a string",              function() { local s = "s"; return -s }],
  ["bitwise op between 'float' and 'integer'", function() { local f = 1.5; return f & 1 }],
  ["bitwise op between 'integer' and 'bool'", function() { return 6 & 3 == 2 }],
  ["comparison between '5' and 'str'",        function() { local a = 5; return a < "str" }],
  ["comparison between '1' and 'a'",          function() { local a = 1; return a > "a" }],
  ["comparison between 'table' and '1'",      function() { local t = {}; return t < 1 }],
  ["wrong number of parameters (1 passed, 2 required)", function() { local f = function(a) {}; f() }],
  ["parameter 1 has an invalid type 'string' ; expected: 'integer|float'", function() { return sqrt("x") }],
  ["attempt to delete a slot from a array",   function() { local a = [1]; delete a[0] }],
  ["cannot iterate integer",                  function() { foreach (x in 5) {} }],
  ["cloning a integer",                       function() { local i = 5; return clone i }],
  ["trying to resume a 'function',only genenerator can be resumed", function() { local f = function() {}; return resume f }],
  ["cannot apply instanceof between a integer and a table", function() { local t = {}; return t instanceof 1 }],
  ["cannot convert the string",               function() { return "abc".tointeger() }],
  ["cannot convert the string",               function() { return "abc".tofloat() }],
  ["null cannot be used as index",            function() { local t = {}; t[null] <- 1 }],
  ["the index '5' does not exist",            function() { return "hello"[5] }],
  ["the index '-1' does not exist",           function() { local a = [1]; return a[-1] }],
  ["trying to set 'string'",                  function() { local s = "abc"; s[0] = 1 }],
  ["the index 'tostring' does not exist",     function() { local n = null; return n.tostring() }],
  ["assertion failed",                        function() { assert(false) }],
  ["custom message",                          function() { assert(0, "custom message") }],
  ["resuming dead generator",                 function() { local g = (function() { yield 1 })(); resume g; resume g; resume g }],
  ["cannot wakeup a idle thread",             function() { newthread(function() {}).wakeup() }],
  ["class instances do not support the new slot operator", function() { local k = K(); k.y <- 1 }],
  ["trying to modify a class that has already been instantiated", function() { K.late <- 1 }],
  ["delegate cycle",                          function() { local a = {}, b = {}; a.setdelegate(b); b.setdelegate(a) }],
  ["the index doesn't exist",                 function() { return {}.rawget("k") }],
  ["wrong indexes",                           function() { return "abc".slice(2, 1) }],
  ["slice out of range",                      function() { return "abc".slice(0, 4) }],
  ["index out of range",                      function() { [1].insert(3, 0) }],
  ["idx out of range",                        function() { [1].remove(1) }],
  ["empty array",                             function() { [].pop() }],
  ["top() on a empty array",                  function() { [].top() }],
  ["numeric value expected as return value of the compare function", function() { [2, 1].sort(@(a, b) "x") }],
  ["wrong number of parameters",              function() { print() }],
  ["wrong number of parameters",              function() { print(1, 2) }]
]
local failures = 0
foreach (i, c in cases) {
  local got = "no error"
  try { c[1]() } catch (e) { got = e }
  if (got != c[0]) {
    failures++
    print("case " + i + ": expected \"" + c[0] + "\", got \"" + got + "\"\n")
  }
}
print(failures + " mismatches\n") // expect: 0 mismatches
