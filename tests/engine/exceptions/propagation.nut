// Errors unwind through calls to the nearest try; errors in catch propagate; rethrow.
function inner() { throw "deep" }
function middle() { inner(); print("not reached\n") }
try { middle() } catch (e) { print("caught " + e + "\n") } // expect: caught deep
try {
  try { throw "first" } catch (e) { throw e + " again" }
} catch (e) { print(e + "\n") }                            // expect: first again
try {
  try { local x = null; x.y } catch (e) { throw "from catch: " + e }
} catch (e) { print(e + "\n") }                            // expect: from catch: the index 'y' does not exist
local order = []
function level(n) {
  try {
    if (n == 0) throw "bottom"
    level(n - 1)
  } catch (e) {
    order.append(n)
    if (n < 2) throw e
  }
}
level(3)
print(order.len() + " " + order[0] + " " + order[2] + "\n") // expect: 3 0 2
try { [1, 2].map(function(v) { throw "in callback" }) } catch (e) { print(e + "\n") } // expect: in callback
print("still running\n")                                   // expect: still running
