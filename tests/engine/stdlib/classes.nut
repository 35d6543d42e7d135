// The library classes guard their host data: methods and constructors
// applied to an instance of another class are refused, a constructor run
// again replaces the data, clones own copies, and files cannot be cloned.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

local b = blob(3);
local r = regexp("a+");
local f = file("classes_tmp.txt", "w");
class plain {}
local p = plain();

// [what, call]
local misuse = [
    ["stream method on a regexp", @() b.len.call(r)],
    ["stream method on a plain instance", @() blob.tell.call(p)],
    ["blob method on a file", @() blob.resize.call(f, 3)],
    ["regexp method on a blob", @() regexp.match.call(b, "a")],
    ["file method on a blob", @() file.close.call(b)],
    ["blob constructor on a file", @() blob.constructor.call(f, 2)],
    ["file constructor on a blob", @() file.constructor.call(b, "classes_tmp.txt", "r")],
    ["regexp constructor on a blob", @() regexp.constructor.call(b, "x")],
];
foreach (m in misuse) show(m[0] + ": " + error_of(m[1]));
// expect: stream method on a regexp: invalid type tag
// expect: stream method on a plain instance: invalid type tag
// expect: blob method on a file: invalid type tag
// expect: regexp method on a blob: invalid type tag
// expect: file method on a blob: invalid type tag
// expect: blob constructor on a file: invalid type tag
// expect: file constructor on a blob: invalid type tag
// expect: regexp constructor on a blob: invalid type tag
// The refused calls left every object working.
show(b.len() + " " + r.match("aa") + " " + f.tell());  // expect: 3 true 0

// Running a constructor again replaces what the instance held.
blob.constructor.call(b, 5);
show(b.len());                         // expect: 5
regexp.constructor.call(r, "b+");
show(r.match("bb") + " " + r.match("aa"));  // expect: true false

// Clones are independent.
local r2 = clone r;
regexp.constructor.call(r, "c");
show(r2.match("bbb") + " " + r.match("bbb"));  // expect: true false
local b2 = clone b;
b2[0] = 7;
show(b[0] + " " + b2[0]);              // expect: 0 7
show(error_of(@() clone f));           // expect: cannot clone a file

// An instance made without its constructor has no host data.
show(error_of(@() blob.instance().len()));       // expect: the stream is invalid
show(error_of(@() regexp.instance().match("")));  // expect: invalid regexp

f.close();
remove("classes_tmp.txt");
