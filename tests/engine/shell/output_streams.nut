// print goes to standard output without a line feed; error() to standard error.
print("a")
print("b")
print("\n")          // expect: ab
error("err line\n")  // expect stderr: err line
print(1.25)
print("\n")          // expect: 1.25
