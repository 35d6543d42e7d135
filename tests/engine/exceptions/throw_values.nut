// throw accepts any value; catch receives it unchanged.
class Oops { msg = "custom" }
local values = ["text", 42, 1.5, true, null, {code = 7}, [1, 2], Oops()]
foreach (v in values) {
  try { throw v } catch (e) {
    print(typeof e + " " + (e == v) + "\n")
  }
}
// expect: string true
// expect: integer true
// expect: float true
// expect: bool true
// expect: null true
// expect: table true
// expect: array true
// expect: instance true
try { throw {code = 7} } catch (e) { print(e.code + "\n") } // expect: 7
try { throw Oops() } catch (e) { print(e.msg + " " + (e instanceof Oops) + "\n") } // expect: custom true
