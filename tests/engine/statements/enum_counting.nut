// Enum members without a value count from 0 on their own counter; a member
// with a value does not move it.
enum Reg { CTRL = 0x8000, CHR0, CHR1 }
print(Reg.CTRL + " " + Reg.CHR0 + " " + Reg.CHR1 + "\n")   // expect: 32768 0 1
enum Mixed { A, B = 5, C, D = "x", E, F = 2.5, G }
print(Mixed.A + " " + Mixed.B + " " + Mixed.C + " " + Mixed.D + " " + Mixed.E + " " + Mixed.F + " " + Mixed.G + "\n")
// expect: 0 5 1 x 2 2.5 3
enum Plain { P, Q, R }
print(Plain.P + Plain.Q + Plain.R + "\n")                 // expect: 3
