// The regexp class: syntax, search, capture and match, with the classic
// library's matcher: no backtracking, so a greedy repetition stops where
// the node after it matches, the first alternative that matches is kept, a
// group repeated as a whole keeps its first repetition, and a group that
// took no part (or matched nothing) reports {0, 0}.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

// What capture() found, as the matched texts, an empty one with its
// position, or "none".
function captured(re, subject, start = 0) {
    local caps = re.capture(subject, start);
    if (caps == null) return "none";
    local s = "";
    foreach (i, c in caps) {
        s += (i ? "," : "") + "'" + subject.slice(c.begin, c.end) + "'";
        if (c.begin == c.end) s += "@" + c.begin;
    }
    return s;
}

// [pattern, subject, expected capture]
local cases = [
    [@"abc", "xxabcxx", "'abc'"],
    [@"a.c", "a-c", "'a-c'"],
    [@"a.c", "ac", "none"],
    [@"a.b", "a\nb", "'a\nb'"],
    [@"^ab", "abab", "'ab'"],
    [@"^b", "ab", "none"],
    [@"b$", "abab", "'b'"],
    [@"a$", "ab", "none"],
    [@"[abc]+", "xxbcaz", "'bca'"],
    [@"[a-c]+", "xxbcaz", "'bca'"],
    [@"[^a-c ]+", "abc xyz ab", "'xyz'"],
    [@"[a\-]+", "b-a-c", "'-a-'"],
    [@"[\d.]+", "v1.25b", "'1.25'"],
    [@"x*", "abc", "''@0"],
    [@"a*", "aaab", "'aaa'"],
    [@"a+", "baaab", "'aaa'"],
    [@"ab?c", "xacx", "'ac'"],
    [@"ab?c", "xabcx", "'abc'"],
    [@"a{2}", "aaaa", "'aa'"],
    [@"a{2,}", "aaaab", "'aaaa'"],
    [@"a{1,3}", "aaaaa", "'aaa'"],
    [@"a{2,3}", "a", "none"],
    [@"a{0}b", "ab", "'b'"],
    // greedy repetitions stop where the next node matches, and nothing is
    // retried when a later node fails
    [@"<.*>", "<a><b>", "'<a>'"],
    [@"<.+>", "<a><b>", "'<a>'"],
    [@"a.*b", "a1b2b3", "'a1b'"],
    [@"a.*b", "ab2b", "'ab2b'"],
    [@"a.*bc", "a1b2bc", "none"],
    [@"a.*b$", "a1b2b", "none"],
    [@"a*a", "aaaa", "'aa'"],
    [@"a*b*c", "aaac", "'aaac'"],
    [@"a*a*a", "aaa", "none"],
    [@"\d*5", "12535", "'125'"],
    [@"[a-z]*[0-9]", "abc1x2", "'abc1'"],
    [@"a(.*)b", "a1b2b", "'a1b','1'"],
    // balanced pairs
    [@"\m()", "x(a(b)c)d", "'(a(b)c)'"],
    [@"\m()", "((a)", "'(a)'"],
    [@"a\m[]", "a[[]]", "'a[[]]'"],
    [@"\m<>x", "<<>>x", "'<<>>x'"],
    // alternatives and groups
    [@"cat|dog", "hotdog", "'dog'"],
    [@"a(b|c)d", "xacd", "'acd','c'"],
    [@"(a|ab)(c|bcd)", "abcd", "'abcd','a','bcd'"],
    [@"(a|ab)c", "abc", "none"],
    [@"(ab|a)c", "abc", "'abc','ab'"],
    [@"(\d+)-(\d+)", "tel 12-345", "'12-345','12','345'"],
    [@"(a)|(b)", "b", "'b',''@0,'b'"],
    [@"(a)(b)?(c)", "ac", "'ac','a',''@0,'c'"],
    [@"(a*)b", "b", "'b',''@0"],
    [@"(ab)+", "ababx", "'abab','ab'"],
    [@"(a|b)+", "ab", "'ab','a'"],
    [@"((a)|b)+", "ba", "'ba','b','a'"],
    [@"((a)|b)+", "ab", "'ab','a',''@0"],
    [@"(?:(a)b)+", "abab", "'abab','a'"],
    [@"(a){2}", "aaa", "'aa','a'"],
    // classes
    [@"\d+", "ab 1234 x", "'1234'"],
    [@"\D+", "12ab34", "'ab'"],
    [@"\w+", "  there9_x !", "'there9_x'"],
    [@"\W+", "ab, cd", "', '"],
    [@"\s+", "a \t\nb", "' \t\n'"],
    [@"\S+", "  ab  ", "'ab'"],
    [@"\x+", "zz0fAgz", "'0fA'"],
    [@"\a+", "12abC3", "'abC'"],
    [@"\l+", "ABcdE", "'cd'"],
    [@"\u+", "abCDe", "'CD'"],
    [@"\p+", "ab.,!cd", "'.,!'"],
    [@"\Boo", "oo foo", "'oo'"],
    [@"a\.b", "axb a.b", "'a.b'"],
    [@"\(\)", "f()", "'()'"],
    [@"\t", "a\tb", "'\t'"],
];
local wrong = 0;
foreach (c in cases) {
    local got = captured(regexp(c[0]), c[1]);
    if (got != c[2]) {
        show("regexp(\"" + c[0] + "\") on \"" + c[1] + "\" gave " + got + ", expected " + c[2]);
        wrong++;
    }
}
show(wrong + " cases wrong");          // expect: 0 cases wrong

// search gives the first match at or after the start, as {begin, end}.
local digits = regexp(@"\d+");
local found = digits.search("a1b22c333");
show(found.begin + " " + found.end);   // expect: 1 2
found = digits.search("a1b22c333", 2);
show(found.begin + " " + found.end);   // expect: 3 5
show(digits.search("abc") == null);    // expect: true
show(digits.search("a1", 2) == null);  // expect: true
show(captured(digits, "a1b22c333", 6));  // expect: '333'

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
    [@"a|ab", "ab", false],
    [@"ab|a", "ab", true],
    [@"<.+>", "<a><b>", false],
    [@"(a|b)*", "abba", true],
    [@"x?", "", true],
    [@"[a-z]+@[a-z]+\.com", "me@example.com", true],
];
local line = "";
foreach (c in whole) line += (regexp(c[0]).match(c[1]) == c[2]) ? "." : "X";
show(line);                            // expect: .........

show(regexp("abc").subexpcount());     // expect: 1
show(regexp(@"(a)(b(c))(?:d)").subexpcount());  // expect: 4
show(typeof regexp("a") + " " + type(regexp("a")));  // expect: regexp instance
