// A string's bytes read back as signed chars: s[i], a character literal and
// foreach all give -128..127. Ordering stays by unsigned byte value.
print("\xff"[0] + " " + '\xff' + " " + '\x80' + " " + '\x7f' + "\n")   // expect: -1 -1 -128 127
local seen = ""
foreach (i, c in "a\xfe\x00") seen += " " + i + ":" + c
print(seen + "\n")                                          // expect:  0:97 1:-2 2:0
print(("\xff"[0] == '\xff') + " " + ("\xff"[0] & 0xFF) + "\n") // expect: true 255
print(("\xff" > "a") + " " + ("\x80" < "\x7f") + "\n")      // expect: true false
print(((-1).tochar() == "\xff") + " " + "\xe9".toupper()[0] + "\n") // expect: true -23
// A negative index counts from the end; past either end is an error.
print("abc"[-1] + " " + "abc"[-3] + "\n")                   // expect: 99 97
foreach (i in [-4, 3]) {
  try { print("abc"[i]) } catch (e) print(e + "\n")
}
// expect: the index '-4' does not exist
// expect: the index '3' does not exist
try { print([1, 2, 3][-1]) } catch (e) print(e + "\n")   // expect: the index '-1' does not exist
