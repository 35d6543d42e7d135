// The math library: each function's value and result type.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

local cases = [
    ["abs(-5)", @() abs(-5)],
    ["abs(-2.7)", @() abs(-2.7)],
    ["abs(-2147483648)", @() abs(-2147483647 - 1)],
    ["fabs(-2.5)", @() fabs(-2.5)],
    ["fabs(-3)", @() fabs(-3)],
    ["sqrt(16)", @() sqrt(16)],
    ["sqrt(2)", @() sqrt(2)],
    ["pow(2, 10)", @() pow(2, 10)],
    ["pow(2, 0.5)", @() pow(2, 0.5)],
    ["exp(1)", @() exp(1)],
    ["log(1)", @() log(1)],
    ["log(exp(2))", @() log(exp(2))],
    ["log10(1000)", @() log10(1000)],
    ["sin(0)", @() sin(0)],
    ["sin(PI / 2)", @() sin(PI / 2)],
    ["cos(0)", @() cos(0)],
    ["tan(PI / 4)", @() tan(PI / 4)],
    ["asin(1)", @() asin(1)],
    ["acos(1)", @() acos(1)],
    ["atan(1)", @() atan(1)],
    ["atan2(1, -1)", @() atan2(1, -1)],
    ["floor(-2.5)", @() floor(-2.5)],
    ["floor(7)", @() floor(7)],
    ["ceil(2.1)", @() ceil(2.1)],
    ["ceil(-2.1)", @() ceil(-2.1)],
    ["PI", @() PI],
    ["RAND_MAX", @() RAND_MAX],
];
foreach (c in cases) {
    local r = c[1]();
    show(c[0] + " = " + r + " " + typeof r);
}
// expect: abs(-5) = 5 integer
// expect: abs(-2.7) = 2 integer
// expect: abs(-2147483648) = -2147483648 integer
// expect: fabs(-2.5) = 2.5 float
// expect: fabs(-3) = 3 float
// expect: sqrt(16) = 4 float
// expect: sqrt(2) = 1.41421 float
// expect: pow(2, 10) = 1024 float
// expect: pow(2, 0.5) = 1.41421 float
// expect: exp(1) = 2.71828 float
// expect: log(1) = 0 float
// expect: log(exp(2)) = 2 float
// expect: log10(1000) = 3 float
// expect: sin(0) = 0 float
// expect: sin(PI / 2) = 1 float
// expect: cos(0) = 1 float
// expect: tan(PI / 4) = 1 float
// expect: asin(1) = 1.5708 float
// expect: acos(1) = 0 float
// expect: atan(1) = 0.785398 float
// expect: atan2(1, -1) = 2.35619 float
// expect: floor(-2.5) = -3 float
// expect: floor(7) = 7 float
// expect: ceil(2.1) = 3 float
// expect: ceil(-2.1) = -2 float
// expect: PI = 3.14159 float
// expect: RAND_MAX = 2147483647 integer

// rand gives integers in [0, RAND_MAX]; srand makes the sequence repeat.
srand(5);
local first = [rand(), rand(), rand()];
srand(5);
local again = [rand(), rand(), rand()];
show(first[0] == again[0] && first[1] == again[1] && first[2] == again[2]);  // expect: true
srand(6);
show(rand() != first[0]);              // expect: true
local low = RAND_MAX, high = 0, distinct = {};
for (local i = 0; i < 1000; i++) {
    local r = rand();
    if (r < low) low = r;
    if (r > high) high = r;
    distinct[r] <- true;
}
show(typeof low + " " + (low >= 0) + " " + (high <= RAND_MAX) + " " + (distinct.len() > 990));  // expect: integer true true true
// Spread over the range, not bunched at one end.
show(low < RAND_MAX / 100 && high > RAND_MAX / 100 * 99);  // expect: true

show(error_of(@() sqrt("4")));         // expect: parameter 1 has an invalid type 'string' ; expected: 'integer|float'
show(error_of(@() pow(2)));            // expect: wrong number of parameters
