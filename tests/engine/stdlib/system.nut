// The system library: environment, clocks, dates, files and shell commands.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

show(typeof getenv("PATH"));           // expect: string
show(getenv("ROMULET_SURELY_NOT_SET_ANYWHERE"));  // expect: null

local c = clock();
show(typeof c + " " + (c >= 0));       // expect: float true
local t = time();
show(typeof t + " " + (t > 1600000000));  // expect: integer true

// date(time, 'u') splits a UTC time; the month counts from 0.
local fields = ["year", "month", "day", "hour", "min", "sec", "wday", "yday"];
function show_date(d) {
    local s = "";
    foreach (i, k in fields) s += (i ? " " : "") + k + "=" + d[k];
    show(s);
}
show_date(date(0, 'u'));               // expect: year=1970 month=0 day=1 hour=0 min=0 sec=0 wday=4 yday=0
show_date(date(1000000000, 'u'));      // expect: year=2001 month=8 day=9 hour=1 min=46 sec=40 wday=0 yday=251
show_date(date(951782400, 'u'));       // expect: year=2000 month=1 day=29 hour=0 min=0 sec=0 wday=2 yday=59
local now = date();
show(now.len() + " " + (now.year >= 2020));  // expect: 8 true
show(date(null, 'u').year >= 2020);    // expect: true
show(typeof date(0, 'x'));             // expect: table

// remove and rename raise when the file system refuses.
local f = file("system_tmp_a.txt", "w");
f.writen('x', 'b');
f.close();
rename("system_tmp_a.txt", "system_tmp_b.txt");
show(error_of(@() file("system_tmp_a.txt", "r")));  // expect: cannot open file
show(file("system_tmp_b.txt", "r").len());  // expect: 1
show(remove("system_tmp_b.txt"));      // expect: null
show(error_of(@() remove("system_tmp_b.txt")));  // expect: remove() failed
show(error_of(@() rename("system_tmp_b.txt", "system_tmp_c.txt")));  // expect: rename() failed

// system runs a shell command and returns its wait status.
show(system("exit 0"));                // expect: 0
show(system("exit 3") >> 8);           // expect: 3
