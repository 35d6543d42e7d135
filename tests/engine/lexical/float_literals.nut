// Float literals and their %g text.
print(1.5 + "\n")        // expect: 1.5
print(3. + "\n")         // expect: 3
print(1.e2 + "\n")       // expect: 100
print(2e3 + "\n")        // expect: 2000
print(1.5e-5 + "\n")     // expect: 1.5e-05
print(2.5E+2 + "\n")     // expect: 250
print(0.0 + "\n")        // expect: 0
print(1e10 + "\n")       // expect: 1e+10
print(typeof 3. + "\n")  // expect: float
print(typeof 2e3 + "\n") // expect: float
print(typeof 1.0 + "\n") // expect: float
