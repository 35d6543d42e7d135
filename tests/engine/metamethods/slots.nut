// _get, _set, _call, _typeof, _cloned, _nexti on instances.
class Proxy {
  store = null
  constructor() { store = {} }
  function _get(k) { if (k in store) return store[k]; throw null }
  function _set(k, v) { store[k] <- v }
  function _call(env, x) { return "called with " + x }
  function _typeof() { return "proxy" }
  function _nexti(prev) {
    local keys = ["first", "second"]
    if (prev == null) return keys[0]
    local i = keys.find(prev)
    return i + 1 < keys.len() ? keys[i + 1] : null
  }
}
local p = Proxy()
p.colour = "red"
print(p.colour + "\n")                  // expect: red
try { print(p.missing) } catch (e) { print(e + "\n") } // expect: the index 'missing' does not exist
print(p(5) + "\n")                      // expect: called with 5
print(typeof p + "\n")                  // expect: proxy
print(type(p) + "\n")                   // expect: instance
p.first = 1
p.second = 2
foreach (k, v in p) print(k + "=" + v + "\n")
// expect: first=1
// expect: second=2
class Copy {
  id = 0
  note = ""
  function _cloned(original) { note = "clone of " + original.id; id = original.id + 1 }
}
local c = Copy()
c.id = 41
local d = clone c
print(d.id + " " + d.note + "\n")       // expect: 42 clone of 41
