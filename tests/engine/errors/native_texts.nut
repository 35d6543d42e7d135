// How natives name themselves in errors and texts.
function t(f) { try { f(); return "ok" } catch (e) { return e } }
print(t(@() [1].sort(5)) + "\n")        // expect: parameter 1 has an invalid type 'integer' ; expected: 'function|function'
print(t(@() [1].apply("x")) + "\n")     // expect: parameter 1 has an invalid type 'string' ; expected: 'function|function'
print(t(@() {}.setdelegate(1)) + "\n")  // expect: parameter 1 has an invalid type 'integer' ; expected: 'null|table'
print(t(@() (@(x) x).bindenv(1)) + "\n") // expect: parameter 1 has an invalid type 'integer' ; expected: 'table|class|instance'
print(t(@() getroottable(1)) + "\n")    // expect: wrong number of parameters
print(t(@() [].push()) + "\n")          // expect: wrong number of parameters
print(t(@() print.call()) + "\n")       // expect: wrong number of parameters
print(typeof print + " " + print.tostring().slice(0, 12) + "0x\n") // expect: function (function : 0x
