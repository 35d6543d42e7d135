// The regexp class: syntax, search, capture, match and compile errors.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

// What capture() found, as the matched texts ("-" for a group that took
// no part), or "none".
function captured(re, subject, start = 0) {
    local caps = re.capture(subject, start);
    if (caps == null) return "none";
    local s = "";
    foreach (i, c in caps) {
        s += (i ? "," : "") + (c.begin < 0 ? "-" : "'" + subject.slice(c.begin, c.end) + "'");
    }
    return s;
}

// [pattern, subject, expected capture]
local cases = [
    [@"abc", "xxabcxx", "'abc'"],
    [@"a.c", "a-c", "'a-c'"],
    [@"a.c", "ac", "none"],
    [@"^ab", "abab", "'ab'"],
    [@"^b", "ab", "none"],
    [@"b$", "abab", "'b'"],
    [@"a$", "ab", "none"],
    [@"^$", "", "''"],
    [@"[abc]+", "xxbcaz", "'bca'"],
    [@"[a-c]+", "xxbcaz", "'bca'"],
    [@"[^a-c ]+", "abc xyz ab", "'xyz'"],
    [@"[]x]+", "a]x]b", "']x]'"],
    [@"[a\-]+", "b-a-c", "'-a-'"],
    [@"[\d.]+", "v1.25b", "'1.25'"],
    [@"x*", "abc", "''"],
    [@"a*", "aaab", "'aaa'"],
    [@"a+", "baaab", "'aaa'"],
    [@"ab?c", "xacx", "'ac'"],
    [@"ab?c", "xabcx", "'abc'"],
    [@"a{2}", "aaaa", "'aa'"],
    [@"a{2,}", "aaaab", "'aaaa'"],
    [@"a{1,3}", "aaaaa", "'aaa'"],
    [@"a{2,3}", "a", "none"],
    [@"a{x}", "a{x}", "'a{x}'"],
    [@"a+?", "aaa", "'a'"],
    [@"<.*>", "<a><b>", "'<a><b>'"],
    [@"<.*?>", "<a><b>", "'<a>'"],
    [@"cat|dog", "hotdog", "'dog'"],
    [@"a(b|c)d", "xacd", "'acd','c'"],
    [@"(a|ab)(c|bcd)", "abcd", "'abcd','a','bcd'"],
    [@"(\d+)-(\d+)", "tel 12-345", "'12-345','12','345'"],
    [@"(a)(b)?(c)", "ac", "'ac','a',-,'c'"],
    [@"((a)b)+", "ababx", "'abab','ab','a'"],
    [@"(?:ab)+(c)", "ababc", "'ababc','c'"],
    [@"(a*)*b", "aab", "'aab',''"],
    [@"\d+", "ab 1234 x", "'1234'"],
    [@"\D+", "12ab34", "'ab'"],
    [@"\w+", "  there9_x !", "'there9'"],
    [@"\W+", "ab, cd", "', '"],
    [@"\s+", "a \t\nb", "' \t\n'"],
    [@"\S+", "  ab  ", "'ab'"],
    [@"\x+", "zz0fAgz", "'0fA'"],
    [@"\a+", "12abC3", "'abC'"],
    [@"\l+", "ABcdE", "'cd'"],
    [@"\u+", "abCDe", "'CD'"],
    [@"\p+", "ab.,!cd", "'.,!'"],
    [@"\bfoo\b", "afoo foo", "'foo'"],
    [@"\bx", "_x", "'x'"],
    [@"\Boo", "oo foo", "'oo'"],
    [@"a\.b", "axb a.b", "'a.b'"],
    [@"\(\)", "f()", "'()'"],
    [@"\t", "a\tb", "'\t'"],
    [@"a|b|", "c", "''"],
];
local wrong = 0;
foreach (c in cases) {
    local got = captured(regexp(c[0]), c[1]);
    if (got != c[2]) {
        show("regexp(\"" + c[0] + "\") on \"" + c[1] + "\" gave " + got + ", expected " + c[2]);
        wrong++;
    }
}
show(wrong + " of " + cases.len() + " wrong");  // expect: 0 of 53 wrong

// search gives the first match at or after the start, as {begin, end}.
local digits = regexp(@"\d+");
local found = digits.search("a1b22c333");
show(found.begin + " " + found.end);   // expect: 1 2
found = digits.search("a1b22c333", 2);
show(found.begin + " " + found.end);   // expect: 3 5
show(digits.search("abc") == null);    // expect: true
show(digits.search("a1", 2) == null);  // expect: true
show(captured(digits, "a1b22c333", 6));  // expect: '333'
show(error_of(@() digits.search("abc", 4)));  // expect: invalid start position
show(error_of(@() digits.search("abc", -1)));  // expect: invalid start position

// All matches in turn.
local all = "";
local subject = "10 apples, 200 pears, 3 figs";
for (local m = digits.search(subject); m != null; m = digits.search(subject, m.end)) {
    all += subject.slice(m.begin, m.end) + ";";
}
show(all);                             // expect: 10;200;3;

// match needs the whole string.
local whole = [
    [@"\d+", "123", true],
    [@"\d+", "123a", false],
    [@"\d+", "a123", false],
    [@"a|ab", "ab", true],
    [@"(a|b)*", "abba", true],
    [@"", "", true],
    [@"x?", "", true],
    [@"[a-z]+@[a-z]+\.com", "me@example.com", true],
];
local line = "";
foreach (c in whole) line += (regexp(c[0]).match(c[1]) == c[2]) ? "." : "X";
show(line);                            // expect: ........

show(regexp("abc").subexpcount());     // expect: 1
show(regexp(@"(a)(b(c))(?:d)").subexpcount());  // expect: 4
show(typeof regexp("a") + " " + type(regexp("a")));  // expect: regexp instance

local bad = [@"(ab", @"ab)", @"[ab", @"*a", @"a**", @"a{3,2}", @"x|+", "\\"];
foreach (p in bad) show(error_of(@() regexp(p)));
// expect: expected ')'
// expect: unexpected ')'
// expect: unfinished character class
// expect: nothing to repeat
// expect: nothing to repeat
// expect: invalid repetition count
// expect: nothing to repeat
// expect: trailing backslash

// Exponential backtracking is cut off with an error rather than hanging.
show(error_of(@() regexp(@"(a*)*b").search("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac")));  // expect: regexp too complex for this subject

// Long subjects: repetitions of groups and single bytes run in a heap stack,
// so thousands of iterations are fine.
local long = "";
for (local i = 0; i < 20000; i++) long += "ab";
show(regexp(@"(ab)*").search(long).end);      // expect: 40000
show(regexp(@"(?:a|b)*$").match(long));       // expect: true
show(captured(regexp(@"(ab)+b?$"), long + "b").len());  // expect: 40008
show(regexp(@".*b").search(long).end);        // expect: 40000
