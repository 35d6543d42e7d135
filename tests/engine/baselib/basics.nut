// assert, array, type, callee, dummy, print, the version constants.
assert(true)
assert(1, "not raised")
assert("")
foreach (v in [false, null, 0, 0.0]) {
  local msg = "none"
  try { assert(v) } catch (e) { msg = e }
  print(msg + "\n")
}
// expect: assertion failed
// expect: assertion failed
// expect: assertion failed
// expect: assertion failed
try { assert(false, "with message") } catch (e) { print(e + "\n") } // expect: with message
local a = array(2, "x")
print(a.len() + a[1] + "\n")          // expect: 2x
class K { function _typeof() { return "custom" } }
local names = []
foreach (v in [1, 1.5, true, "s", null, {}, [], print, @() 0, K, K(), newthread(@() 0)])
  names.append(type(v))
local w = names.weakref()
local line = ""
foreach (n in names) line += n + ","
print(line + type(w) + "\n")
// expect: integer,float,bool,string,null,table,array,function,function,class,instance,thread,weakref
print(typeof K() + "\n")              // expect: custom
function who() { return callee() }
print((who() == who) + "\n")          // expect: true
print(dummy() + "\n")                 // expect: null
print(_charsize_ + " " + _intsize_ + " " + _floatsize_ + "\n") // expect: 1 4 4
print(_version_ + "\n")               // expect: Acorn 1.0
print(typeof _versionnumber_ + "\n")  // expect: integer
print("no newline")
print(" added\n")                     // expect: no newline added
print(5)
print(true)
print(null)
print(1.5)
print("\n")                           // expect: 5truenull1.5
