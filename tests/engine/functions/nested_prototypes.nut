// Functions inside functions inside classes, with every kind of constant:
// what compiled code must keep (and what a bytecode round trip must restore).
const BIG = 0x7FFFFFFF
enum E { a = 3, b = "bee" }
class Outer </ tag = "outer", ratio = 0.25 /> {
  </ note = "field" />
  field = "f\0g"
  function build(mult = BIG - 0x7FFFFFF0) {
    local base = 2.5
    return function(x) {
      local inner = function(y = E.a) {
        local deepest = @(z) z * mult + base + y
        return deepest
      }
      return inner()(x)
    }
  }
}
local o = Outer()
print(o.build()(2) + "\n")                      // expect: 35.5
print(o.build(1)(2) + "\n")                     // expect: 7.5
print(o.field.len() + " " + o.field[1] + "\n")  // expect: 3 0
print(Outer.getattributes(null).ratio + " " + Outer.getattributes("field").note + "\n") // expect: 0.25 field
print(E.b + " " + BIG + "\n")                   // expect: bee 2147483647
local bytes = "\xff\x80\x01"
print(bytes[0] + " " + bytes[1] + " " + bytes[2] + "\n") // expect: -1 -128 1
local gen = (function() { local s = "gen"; yield s; yield s + "!" })()
print((resume gen) + (resume gen) + "\n")       // expect: gengen!
local fv = "free"
local legacy = function(...):(fv) { return fv + " " + vargc }
print(legacy() + "\n")                           // expect: free 0
print(typeof (function() {}).getinfos().src + "\n") // expect: string
print((-1.5e-3) + " " + 1e-30 + " " + 3.4e38 + "\n") // expect: -0.0015 1e-30 3.4e+38
