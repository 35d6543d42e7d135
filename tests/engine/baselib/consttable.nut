// Constants live in the const table at compile time.
// roundtrip: skip constants land in the const table of the VM that compiles, not of the one that loads the bytecode
const LIMIT = 10
const NAME = "rom"
const RATIO = 0.5
print(LIMIT + " " + NAME + " " + RATIO + "\n")   // expect: 10 rom 0.5
print(getconsttable().LIMIT + "\n")              // expect: 10
getconsttable().LATER <- 77
print(compilestring("return LATER")() + "\n")    // expect: 77
local saved = getconsttable()
local prev = setconsttable({OTHER = 5})
print((prev == saved) + "\n")                    // expect: true
print(compilestring("return OTHER")() + "\n")    // expect: 5
setconsttable(saved)
enum Colour { red, green, blue }
print(Colour.green + " " + getconsttable().Colour.blue + "\n") // expect: 1 2
function usesConst() { return LIMIT * 2 }
print(usesConst() + "\n")                        // expect: 20
