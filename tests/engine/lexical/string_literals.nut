// String escapes, \x, \u, verbatim strings.
local cases = [
  ["\t", 9], ["\a", 7], ["\b", 8], ["\n", 10], ["\r", 13], ["\v", 11],
  ["\f", 12], ["\0", 0], ["\\", 92], ["\"", 34], ["\'", 39], ["\x41", 65],
  ["\x7e", 126], ["\u0041", 65], ["\U00000042", 66]
]
foreach (c in cases) {
  if (c[0].len() != 1 || c[0][0] != c[1])
    print("wrong escape for code " + c[1] + "\n")
}
print("escapes checked\n")          // expect: escapes checked
print("\x414" + "\n")               // expect: A4
print("\x41\x42" + "\n")            // expect: AB
print("a\0b".len() + "\n")          // expect: 3
print('x' + "\n")                   // expect: 120
print(@"a\nb" + "\n")               // expect: a\nb
print(@"a\nb".len() + "\n")         // expect: 4
print(@"say ""hi""" + "\n")         // expect: say "hi"
local v = @"line1
line2"
print(v.len() + "\n")               // expect: 11
print(v[5] + "\n")                  // expect: 10
print((@"tab	in" == "tab\tin") + "\n") // expect: true
print("\n")                         // expect:
print("" + "\n")                    // expect:
print("semi;colon // not a comment\n") // expect: semi;colon // not a comment
local e = "\u00e9", euro = "\u20ac", smile = "\U0001F600"  // UTF-8 bytes
print(e.len() + " " + e[0] + " " + e[1] + "\n")              // expect: 2 -61 -87
print(euro.len() + " " + euro[0] + " " + euro[1] + " " + euro[2] + "\n") // expect: 3 -30 -126 -84
print(smile.len() + " " + smile[0] + "\n")                   // expect: 4 -16
