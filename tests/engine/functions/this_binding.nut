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
