// Errors inside generators reach whoever resumed them; the generator is dead afterwards.
function faulty() { yield 1; throw "gen failure"; yield 2 }
local g = faulty()
print((resume g) + "\n")                              // expect: 1
try { resume g } catch (e) { print("caught " + e + "\n") } // expect: caught gen failure
print(g.getstatus() + "\n")                           // expect: dead
local items = ""
try {
  foreach (v in faulty()) items += v
} catch (e) { items += " then " + e }
print(items + "\n")                                   // expect: 1 then gen failure
function self_resume() { yield resume ::current }
::current <- self_resume()
local msg = "none"
try { resume ::current } catch (e) { msg = "refused" }
print(msg + "\n")                                     // expect: refused
function nestedGens(depth) {
  if (depth == 0) { yield "leaf"; return }
  local inner = nestedGens(depth - 1)
  yield resume inner
}
print((resume nestedGens(100)) + "\n")                // expect: leaf
