// The blob class: a byte buffer that is also a stream, and the globals that
// reinterpret and byte-swap numbers.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

local b = blob(4);
show(b.len());                         // expect: 4
show(typeof b + " " + type(b));        // expect: blob instance
show(b instanceof blob);               // expect: true
show(b instanceof stream);             // expect: true
show(b[0] + "," + b[3]);               // expect: 0,0

// Writing an index keeps the low 8 bits.
b[1] = 0x1FF;
b[2] = -1;
b[3] = 65.9;
show(b[1] + "," + b[2] + "," + b[3]);  // expect: 255,255,65
show(b[1.0]);                          // expect: 255

show(error_of(@() b[4]));                           // expect: index out of range
show(error_of(@() b[-1]));                          // expect: index out of range
show(error_of(function() { b[4] = 1; }));           // expect: index out of range
show(error_of(@() b.nosuch));                       // expect: the index 'nosuch' does not exist
show(error_of(@() blob(-1)));                       // expect: cannot create blob with negative size
// Blobs are capped at 256 MiB.
show(error_of(@() blob(256 * 1024 * 1024 + 1)));    // expect: not enough memory
show(error_of(@() blob(1).resize(256 * 1024 * 1024 + 1)));  // expect: not enough memory

// foreach visits every byte with its index.
local seen = "";
foreach (i, x in b) seen += (i ? " " : "") + i + "=" + x;
show(seen);                            // expect: 0=0 1=255 2=255 3=65

// resize sets the capacity: it truncates but never lengthens.
b.resize(16);
show(b.len());                         // expect: 4
b.resize(2);
show(b.len() + " " + b[1]);            // expect: 2 255
show(blob().len());                    // expect: 0

// The stream methods, little-endian.
local s = blob();
s.writen(0x12345678, 'i');
s.writen(-2, 's');
s.writen(3.5, 'f');
show(s.len() + " " + s.tell());        // expect: 10 10
show(s[0] + " " + s[1] + " " + s[2] + " " + s[3]);  // expect: 120 86 52 18
s.seek(0);
show(format("%08x", s.readn('i')));    // expect: 12345678
show(s.readn('s'));                    // expect: -2
show(s.readn('f'));                    // expect: 3.5
show(s.eos());                         // expect: 1
// eos() is null before the end, so a loop on `eos() == false` never runs
// (as with the classic library) while `!eos()` reads to the end.
s.seek(0);
show(s.eos() + " " + (s.eos() == false)); // expect: null false
local count = 0;
while (!s.eos()) { s.readn('b'); count++; }
show(count + " " + s.eos());           // expect: 10 1
show(error_of(@() s.readn('b')));      // expect: io error
show(error_of(@() s.readn('q')));      // expect: invalid format
show(s.seek(11) + " " + s.tell());     // expect: -1 10
show(s.seek(-1, 'e') + " " + s.seek(-20, 'c') + " " + s.tell());  // expect: 0 -1 9
show(error_of(@() s.seek(0, 'z')));    // expect: invalid origin

// Writing in the middle overwrites; writing at the end appends.
s.seek(4);
s.writen(0x4142, 'w');
show(s.len() + " " + s[4] + " " + s[5]);  // expect: 10 66 65
s.seek(0, 'e');
s.writen(7, 'b');
show(s.len() + " " + s[10]);           // expect: 11 7

// readblob and writeblob copy between blobs.
s.seek(4);
local part = s.readblob(2);
show(typeof part + " " + part.len() + " " + part[0] + " " + part[1] + " " + part.tell());  // expect: blob 2 66 65 0
local tail = s.readblob(100);
show(tail.len());                      // expect: 5
show(error_of(@() s.readblob(1)));     // expect: no data left to read
local joined = blob();
joined.writeblob(part);
joined.writeblob(part);
show(joined.len() + " " + joined[2]);  // expect: 4 66
class not_a_blob {}
show(error_of(@() joined.writeblob(not_a_blob())));  // expect: invalid parameter

// swap2 and swap4 reverse the bytes of each 2- or 4-byte unit in place.
local w = blob();
foreach (x in [1, 2, 3, 4, 5]) w.writen(x, 'b');
w.swap2();
show(w[0] + "" + w[1] + w[2] + w[3] + w[4]);  // expect: 21435
w.swap2();
w.swap4();
show(w[0] + "" + w[1] + w[2] + w[3] + w[4]);  // expect: 43215

// A clone owns a copy of the bytes.
local c = clone w;
c[0] = 9;
show(c[0] + " " + w[0] + " " + c.len());  // expect: 9 4 5

// The globals reinterpret the bits of numbers.
show(format("%08x", castf2i(1.0)));    // expect: 3f800000
show(casti2f(0x40490fdb));             // expect: 3.14159
show(castf2i(casti2f(0x12345678)) == 0x12345678);  // expect: true
show(format("%x", swap2(0x1234)));     // expect: 3412
show(swap2(0x00FF) + " " + swap2(0x34FF) + " " + swap2(-1));  // expect: 65280 65332 65535
show(format("%08x", swap4(0x12345678)));  // expect: 78563412
show(format("%08x", castf2i(swapfloat(casti2f(0x0000803f)))));  // expect: 3f800000
show(swapfloat(swapfloat(2.5)));       // expect: 2.5
