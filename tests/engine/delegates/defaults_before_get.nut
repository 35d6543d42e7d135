// A table whose delegate has _get: own slots, then the delegate's slots,
// then the default methods, and only then _get.
asked <- []
local d = {
  shared = "from delegate"
  function _get(k) { ::asked.append(k); return "got " + k }
}
local t = {own = 1}.setdelegate(d)
print(t.own + " " + t.shared + " " + t.len() + " " + t.keys().len() + "\n") // expect: 1 from delegate 1 1
print(t.missing + "\n")            // expect: got missing
print(asked.len() + " " + asked[0] + "\n")  // expect: 1 missing
