// Class and member attributes.
class Tagged </ version = 2, label = "tagged" /> {
  </ min = 0, max = 10 />
  level = 5
  </ doc = "says hi" />
  function hi() { return "hi" }
  plain = 1
}
local ca = Tagged.getattributes(null)
print(ca.version + " " + ca.label + "\n")        // expect: 2 tagged
local la = Tagged.getattributes("level")
print(la.min + " " + la.max + "\n")              // expect: 0 10
print(Tagged.getattributes("hi").doc + "\n")     // expect: says hi
print(Tagged.getattributes("plain") + "\n")      // expect: null
Tagged.setattributes("plain", {note = "set later"})
print(Tagged.getattributes("plain").note + "\n") // expect: set later
