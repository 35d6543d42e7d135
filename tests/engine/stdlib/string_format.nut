// format(): conversions with flags, width and precision, and its errors.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

// [format, argument, expected text]
local cases = [
    ["%d", 42, "42"],
    ["%5d", 42, "   42"],
    ["%-5d|", 42, "42   |"],
    ["%05d", -42, "-0042"],
    ["%+d", 7, "+7"],
    ["% d", 7, " 7"],
    ["%.3d", 7, "007"],
    ["%d", 3.99, "3"],
    ["%d", -3.99, "-3"],
    ["%i", 12, "12"],
    ["%d", -2147483647 - 1, "-2147483648"],
    ["%u", -1, "4294967295"],
    ["%x", 255, "ff"],
    ["%X", 255, "FF"],
    ["%#x", 255, "0xff"],
    ["%08X", 0xBEEF, "0000BEEF"],
    ["%x", -1, "ffffffff"],
    ["%x", 16.7, "10"],
    ["%o", 8, "10"],
    ["%#o", 8, "010"],
    ["%c", 65, "A"],
    ["%c", 321, "A"],
    ["%3c", 'B', "  B"],
    ["%-3c|", 'B', "B  |"],
    ["%s", "abc", "abc"],
    ["%5s", "abc", "  abc"],
    ["%-5s|", "abc", "abc  |"],
    ["%.2s", "abc", "ab"],
    ["%6.2s|", "abc", "    ab|"],
    ["%s", "", ""],
    ["%f", 1.5, "1.500000"],
    ["%.2f", 3.14159, "3.14"],
    ["%f", 2, "2.000000"],
    ["%8.3f", -1.5, "  -1.500"],
    ["%-8.1f|", 2.25, "2.2     |"],
    ["%+.1f", 1.75, "+1.8"],
    ["%08.2f", -3.5, "-0003.50"],
    ["%.0f", 2.5, "2"],
    ["%e", 12345.678, "1.234568e+04"],
    ["%.1e", 0.5, "5.0e-01"],
    ["%E", 0.00025, "2.500000E-04"],
    ["%g", 0.0001, "0.0001"],
    ["%g", 1e20, "1e+20"],
    ["%g", 100, "100"],
    ["%G", 1e-10, "1E-10"],
    ["%.3g", 3.14159, "3.14"],
    ["%#g", 1.0, "1.00000"],
    ["[%%]", null, "[%]"],
    ["100%%", null, "100%"],
    ["no conversions", null, "no conversions"],
];
local wrong = 0;
foreach (c in cases) {
    local got = c[1] == null ? format(c[0]) : format(c[0], c[1]);
    if (got != c[2]) {
        show("format(\"" + c[0] + "\") gave \"" + got + "\", expected \"" + c[2] + "\"");
        wrong++;
    }
}
show(wrong + " of " + cases.len() + " wrong");  // expect: 0 of 50 wrong

// Several arguments, used in order; extra ones are ignored.
show(format("%s is %d, %.1f m, %x", "Ann", 30, 1.8, 48879, "extra"));  // expect: Ann is 30, 1.8 m, beef
show(format("%s%s%s", "a", "b", "c"));  // expect: abc
// Integer conversions take a bool as 1 or 0 and truncate a float; the
// widest field is two digits.
show(format("%d %x %03d %i", true, false, 1.9, -2.5));  // expect: 1 0 001 -2
show(format("%99d", 1).len());          // expect: 99
// Strings may hold NUL bytes.
show(format("[%s]", "a\0b").len());    // expect: 5

// Errors: a conversion with an argument of the wrong type, too few
// arguments, an unknown or malformed conversion.
local errors = [
    @() format("%d", "x"),
    @() format("%x", null),
    @() format("%c", []),
    @() format("%s", 1),
    @() format("%s", null),
    @() format("%f", "1.5"),
    @() format("%d"),
    @() format("%d %d", 1),
    @() format("%q", 1),
    @() format("%ld", 1),
    @() format("%1234d", 1),
    @() format("%.1234f", 1.0),
    @() format("%5", 1),
    @() format("%5"),
    @() format(1),
];
foreach (e in errors) show(error_of(e));
// expect: integer expected for the specified format
// expect: integer expected for the specified format
// expect: integer expected for the specified format
// expect: string expected for the specified format
// expect: string expected for the specified format
// expect: float expected for the specified format
// expect: not enough parameters for the given format string
// expect: not enough parameters for the given format string
// expect: invalid format
// expect: invalid format
// expect: width format too long
// expect: precision format too long
// expect: invalid format
// expect: not enough parameters for the given format string
// expect: parameter 1 has an invalid type 'integer' ; expected: 'string'
