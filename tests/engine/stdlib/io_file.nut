// The file class: type codes, seek origins, blobs, end of stream, closing
// and the open errors. Works on a scratch file in the working directory.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

local path = "io_file_tmp.bin";

// Every readn/writen type code: what is written, what reads back.
local codes = [
    ['c', -5, -5],
    ['c', 200, -56],
    ['b', 200, 200],
    ['b', -1, 255],
    ['s', -30000, -30000],
    ['s', 40000, -25536],
    ['w', 40000, 40000],
    ['w', -1, 65535],
    ['i', 2147483647, 2147483647],
    ['i', -123456, -123456],
    ['f', 1.5, 1.5],
    ['f', 3, 3.0],
    ['d', 0.25, 0.25],
    ['d', -7, -7.0],
];
local f = file(path, "wb+");
show(typeof f + " " + (f instanceof file) + " " + (f instanceof stream));  // expect: file true true
foreach (c in codes) f.writen(c[1], c[0]);
show(f.len() + " " + f.tell());        // expect: 44 44
f.seek(0);
foreach (c in codes) {
    local got = f.readn(c[0]);
    show(format("%c %s %s", c[0], typeof got, (got == c[2]).tostring()));
}
// expect: c integer true
// expect: c integer true
// expect: b integer true
// expect: b integer true
// expect: s integer true
// expect: s integer true
// expect: w integer true
// expect: w integer true
// expect: i integer true
// expect: i integer true
// expect: f float true
// expect: f float true
// expect: d float true
// expect: d float true
show(f.eos());                         // expect: 1
show(error_of(@() f.readn('i')));      // expect: io error
show(error_of(@() f.writen(1, 'z')));  // expect: invalid format
show(error_of(@() f.readn('l')));      // expect: io error

// The bytes are little-endian.
f.seek(8);
show(format("%02x %02x", f.readn('b'), f.readn('b')));  // expect: 40 9c

// Seek origins: from the beginning ('b', the default), the current
// position ('c') and the end ('e').
local seeks = [
    [3, 'b', 3],
    [2, 'c', 5],
    [-4, 'c', 1],
    [-1, 'e', 43],
    [0, 'e', 44],
    [0, 'b', 0],
];
foreach (s in seeks) {
    f.seek(s[0], s[1]);
    show(format("seek %d %c -> %d", s[0], s[1], f.tell()) + (f.tell() == s[2] ? "" : " WRONG"));
}
// expect: seek 3 b -> 3
// expect: seek 2 c -> 5
// expect: seek -4 c -> 1
// expect: seek -1 e -> 43
// expect: seek 0 e -> 44
// expect: seek 0 b -> 0
f.seek(12);
show(f.tell());                        // expect: 12
show(f.seek(-1) + " " + f.tell());     // expect: -1 12
show(error_of(@() f.seek(0, 'x')));    // expect: invalid origin

// readblob takes what is there, up to the count; writeblob writes a whole blob.
f.seek(0);
local head = f.readblob(4);
show(head.len() + " " + head[0] + " " + head[1]);  // expect: 4 251 200
f.seek(-3, 'e');
show(f.readblob(100).len());           // expect: 3
show(error_of(@() f.readblob(10)));    // expect: no data left to read
show(error_of(@() f.readblob(0)));     // expect: no data left to read
show(error_of(@() f.readblob(-1)));    // expect: invalid size
local extra = blob(3);
extra[0] = 1; extra[2] = 3;
f.writeblob(extra);
show(f.len());                         // expect: 47
f.flush();
f.close();
f.close();
show(error_of(@() f.tell()));          // expect: the stream is invalid
show(error_of(@() f.readn('b')));      // expect: the stream is invalid

// Reopened for reading, the file holds what was written.
local r = file(path, "rb");
show(r.len());                         // expect: 47
r.seek(44);
show(r.readn('b') + " " + r.readn('b') + " " + r.readn('b'));  // expect: 1 0 3
show(error_of(@() r.writen(1, 'b')));  // expect: io error
r.close();

// Appending.
local a = file(path, "ab");
a.writen(0x0102, 's');
a.close();
show(file(path, "rb").len());          // expect: 49

// Reading a file to its end with eos().
local count = 0;
local all = file(path, "r");
while (!all.eos()) { all.readn('b'); count++; }
show(count);                           // expect: 49
all = null;

// A file open for update switches between reading and writing freely.
local u = file(path, "wb+");
foreach (x in [1, 2, 3]) u.writen(x, 'b');
u.seek(0);
local first = u.readn('b');
u.writen(9, 'b');
local third = u.readn('b');
u.seek(0);
show(first + " " + third + " " + u.readn('b') + u.readn('b') + u.readn('b'));  // expect: 1 3 193
u.close();

show(error_of(@() file("no/such/folder/x.bin", "r")));  // expect: cannot open file
show(error_of(@() file("never_created.bin", "r")));     // expect: cannot open file
show(error_of(@() file(path, "rw")));                   // expect: cannot open file
show(error_of(@() file(path, "")));                     // expect: cannot open file
show(error_of(@() file.instance().len()));              // expect: the stream is invalid
show(error_of(@() stream.instance().len()));            // expect: the stream is invalid

remove(path);
show(error_of(@() file(path, "r")));   // expect: cannot open file
