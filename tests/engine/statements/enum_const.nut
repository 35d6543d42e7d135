// enum and const: compile-time values of integers, floats and strings.
enum Mode { read, write, append }
enum Flags { a = 1, b = 2, c = 4 }
enum Mixed { text = "t", ratio = 0.5, neg = -3 }
const MAX = 16
const GREETING = "hello"
print(Mode.read + " " + Mode.write + " " + Mode.append + "\n") // expect: 0 1 2
print((Flags.a | Flags.c) + "\n")                  // expect: 5
print(Mixed.text + " " + Mixed.ratio + " " + Mixed.neg + "\n") // expect: t 0.5 -3
print(MAX * 2 + " " + GREETING + "\n")             // expect: 32 hello
function inside() { return MAX + Mode.write }
print(inside() + "\n")                             // expect: 17
switch (1) { case Mode.write: print("write\n"); break; default: print("no\n") } // expect: write
print(typeof Mode.read + "\n")                     // expect: integer
