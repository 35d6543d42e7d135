// The regexp class at its limits: compile errors, a match that would take
// too many steps, and long subjects.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }
function captured(re, subject, start = 0) {
    local caps = re.capture(subject, start);
    if (caps == null) return "none";
    local s = "";
    foreach (i, c in caps) s += (i ? "," : "") + "'" + subject.slice(c.begin, c.end) + "'";
    return s;
}

// The empty pattern matches the empty string everywhere.
show(regexp("").match("") + " " + regexp("").search("abc", 1).begin);  // expect: true 1

// A start outside the subject is refused.
local digits = regexp(@"\d+");
show(error_of(@() digits.search("abc", 4)));  // expect: invalid start position
show(error_of(@() digits.search("abc", -1)));  // expect: invalid start position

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

// A match that would take too many steps is cut off with an error rather
// than hanging.
local as = "";
for (local i = 0; i < 1000; i++) as += "aaaaaaaaaa";
show(error_of(@() regexp(@"(a*)*b").search(as)));  // expect: regexp too complex for this subject

// Long subjects: repetitions loop rather than recurse, so thousands of
// iterations are fine.
local long = "";
for (local i = 0; i < 20000; i++) long += "ab";
show(regexp(@"(ab)*").search(long).end);      // expect: 40000
show(regexp(@"(?:a|b)*$").match(long));       // expect: true
show(captured(regexp(@"(ab)+b?$"), long + "b").len());  // expect: 40008
show(regexp(@"[ab]*").search(long).end);     // expect: 40000
show(regexp(@".*b").search(long).end);        // expect: 2

// Where the reference's matcher finds nothing: lazy repetitions take as few
// as the rest allows, an anchor matches at the very end, \b sees the end of
// the subject.
show(captured(regexp(@"<.+?>"), "<a><b>"));   // expect: '<a>'
show(captured(regexp(@"a+?"), "aaa"));        // expect: 'a'
show(captured(regexp(@"a??b"), "ab"));        // expect: 'ab'
show(regexp("$").search("abc").begin);        // expect: 3
show(captured(regexp(@"\bfoo\b"), "afoo foo"));  // expect: 'foo'
