// A million iterations that each make cyclic garbage complete.
for (local i = 0; i < 1000000; i++) {
  local a = {}
  local b = {other = a}
  a.other <- b
}
print("done\n") // expect: done
