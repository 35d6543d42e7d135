// Strings compare byte-wise; equal contents are equal however built.
print(("B" < "a") + "\n")       // expect: true
print(("10" < "9") + "\n")      // expect: true
print(("a" < "ab") + "\n")      // expect: true
print(("abc" == "abc") + "\n")  // expect: true
print(("abc" != "abd") + "\n")  // expect: true
print(("b" > "abc") + "\n")     // expect: true
print(("" < "a") + "\n")        // expect: true
print(("a" <= "a") + "\n")      // expect: true
print(("ab" == "a" + "b") + "\n") // expect: true
local t = {}
t["ab"] <- 1
print(t["a" + "b"] + "\n")      // expect: 1
local built = ""
foreach (c in [107, 101, 121]) built += c.tochar()
t[built] <- 2
print(t.key + "\n")             // expect: 2
print(("a" <=> "b") + "\n")     // expect: -1
print(("b" <=> "a") + "\n")     // expect: 1
print(("a" <=> "a") + "\n")     // expect: 0
print(("\xff" > "a") + "\n")    // expect: true
