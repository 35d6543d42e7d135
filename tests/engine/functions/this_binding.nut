// this: t.f() passes t; a plain call passes the caller's this; names look in this, then root.
::x <- "root x"
function show() { return x }
local t = {x = "table x", show = show}
print(t.show() + "\n")          // expect: table x
print(show() + "\n")            // expect: root x
local obj = {
  x = "obj x"
  function viaPlainCall() { return show() }   // show() gets obj as this
  function rootDirect() { return ::x }
}
print(obj.viaPlainCall() + "\n") // expect: obj x
print(obj.rootDirect() + "\n")   // expect: root x
local other = {x = "other x"}
print(show.call(other) + "\n")   // expect: other x
local rootonly = {
  function look() { return onlyInRoot }
}
::onlyInRoot <- "found in root"
print(rootonly.look() + "\n")    // expect: found in root
local m = obj.rootDirect
print(m() + "\n")                // expect: root x
// A closure does not keep the this of the function that made it.
class Maker {
  x = "instance x"
  function getter() { return @() this.x }
  function bound() { return (@() this.x).bindenv(this) }
}
local made = Maker()
print(made.getter()() + "\n")    // expect: root x
print(made.bound()() + "\n")     // expect: instance x
local holder = {x = "holder x", f = made.getter()}
print(holder.f() + "\n")         // expect: holder x
