// Floats are single precision; mixed arithmetic gives floats; %g text.
print((7 / 2.0) + "\n")            // expect: 3.5
print((1 + 0.5) + "\n")            // expect: 1.5
print((5.5 % 2) + "\n")            // expect: 1.5
print((-5.5 % 2) + "\n")           // expect: -1.5
print((1.0 / 3) + "\n")            // expect: 0.333333
print((2.0 / 3) + "\n")            // expect: 0.666667
print((0.1 + 0.2 == 0.3) + "\n")   // expect: true
print(16777217.0 + "\n")           // expect: 1.67772e+07
print(16777216.0 + "\n")           // expect: 1.67772e+07
print((16777216.0 + 1 == 16777216.0) + "\n") // expect: true
print((16777217 == 16777216.0) + " " + (16777217 > 16777216.0) + "\n") // expect: false true
print(100.0 + "\n")                // expect: 100
print(123456.0 + "\n")             // expect: 123456
print(1234567.0 + "\n")            // expect: 1.23457e+06
print(1e6 + "\n")                  // expect: 1e+06
print(0.0001 + "\n")               // expect: 0.0001
print(0.00001 + "\n")              // expect: 1e-05
print(-0.0 + "\n")                 // expect: -0
print((-1.5 * 2) + "\n")           // expect: -3
print((1.0 / 0) + "\n")            // expect: inf
print((-1.0 / 0) + "\n")           // expect: -inf
print((3 * 1.0) + "\n")            // expect: 3
print(typeof (3 * 1.0) + "\n")     // expect: float
print(typeof (2 + 2) + "\n")       // expect: integer
local f = 2.5
f += 1; print(f + "\n")            // expect: 3.5
f *= 2; print(f + "\n")            // expect: 7
print((1 == 1.0) + "\n")           // expect: true
print((1 < 1.5) + "\n")            // expect: true
print((2.5 > 2) + "\n")            // expect: true
print((0.1 * 3) + "\n")            // expect: 0.3
