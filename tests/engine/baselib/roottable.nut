// getroottable, setroottable: closures keep the root they were compiled with.
::marker <- "old"
local old = getroottable()
print((old == ::getroottable()) + " " + old.marker + "\n")   // expect: true old
local fresh = {marker = "new"}
local prev = setroottable(fresh)
print((prev == old) + "\n")                  // expect: true
local f = compilestring("return ::marker")
print(f() + "\n")                            // expect: new
print(::marker + "\n")                       // expect: old
setroottable(old)
print(getroottable().marker + "\n")          // expect: old
