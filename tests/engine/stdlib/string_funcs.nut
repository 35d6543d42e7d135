// strip, lstrip, rstrip, split, escape, startswith, endswith and printf.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }
function join(pieces) {
    local s = "";
    foreach (i, p in pieces) s += (i ? "|" : "") + p;
    return s;
}

show("[" + strip("  a b \t\n") + "]");    // expect: [a b]
show("[" + lstrip("  a b  ") + "]");      // expect: [a b  ]
show("[" + rstrip("  a b  ") + "]");      // expect: [  a b]
show("[" + strip(" \t\r\n\v\f") + "]");   // expect: []
show("[" + strip("") + "]");              // expect: []
show("[" + strip("x") + "]");             // expect: [x]

// split cuts at any of the separator bytes and keeps empty pieces unless
// asked to skip them; a trailing empty piece is dropped even so (so "" gives
// none): [string, separators, skipempty, expected]
local splits = [
    ["a,b,,c", ",", false, "4 [a|b||c]"],
    ["a b;c", " ;", false, "3 [a|b|c]"],
    ["abc", ",", false, "1 [abc]"],
    ["", ",", false, "0 []"],
    [",a,", ",", false, "2 [|a]"],
    [",", ",", false, "1 []"],
    ["a,", ",", false, "1 [a]"],
    [",,", ",", false, "2 [|]"],
    ["a,,b,", ",", true, "2 [a|b]"],
    [",,", ",", true, "0 []"],
    ["one  two", " ", true, "2 [one|two]"],
];
foreach (c in splits) {
    local pieces = c[2] ? split(c[0], c[1], true) : split(c[0], c[1]);
    show(pieces.len() + " [" + join(pieces) + "]");
}
// expect: 4 [a|b||c]
// expect: 3 [a|b|c]
// expect: 1 [abc]
// expect: 0 []
// expect: 2 [|a]
// expect: 1 []
// expect: 1 [a]
// expect: 2 [|]
// expect: 2 [a|b]
// expect: 0 []
// expect: 2 [one|two]
show(error_of(@() split("a,b", "")));   // expect: empty separators string

// escape spells special and unprintable bytes as escapes.
show(escape("plain text"));               // expect: plain text
show(escape("a\tb\nc\r"));                // expect: a\x09b\x0ac\x0d
show(escape("\"q\" it's \\"));            // expect: \"q\" it\'s \\
show(escape("\a\b\v\f\0"));               // expect: \x07\x08\x0b\x0c\0
show(escape("\x01\x7f\xff"));             // expect: \x01\x7f\xff
show(escape(""));                         // expect:

local affixes = [
    [startswith, "hello", "he", true],
    [startswith, "hello", "lo", false],
    [startswith, "he", "hello", false],
    [startswith, "abc", "", true],
    [endswith, "hello", "lo", true],
    [endswith, "hello", "he", false],
    [endswith, "lo", "hello", false],
    [endswith, "abc", "abc", true],
];
local line = "";
foreach (c in affixes) line += (c[0](c[1], c[2]) == c[3]) ? "." : "X";
show(line);                               // expect: ........

printf("%d-%s|%5.1f\n", 5, "x", 2.5);     // expect: 5-x|  2.5
show(printf("") == null);                 // expect: true
show(error_of(@() printf("%d", "x")));    // expect: integer expected for the specified format

show(error_of(@() strip(1)));             // expect: parameter 1 has an invalid type 'integer' ; expected: 'string'
show(error_of(@() split("a")));           // expect: wrong number of parameters
