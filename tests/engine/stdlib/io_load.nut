// dofile, loadfile and writeclosuretofile, with source and with bytecode.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

show(dofile("_answer.nut"));           // expect: answer 42
local f = loadfile("_answer.nut");
show(typeof f + " " + runs);           // expect: function 1
show(f() + " " + runs);                // expect: answer 42 2

// Bytecode written by writeclosuretofile loads like source.
writeclosuretofile("io_load_tmp.cnut", f);
show(dofile("io_load_tmp.cnut") + " " + runs);     // expect: answer 42 3
show(loadfile("io_load_tmp.cnut")() + " " + runs); // expect: answer 42 4
remove("io_load_tmp.cnut");

// A loaded chunk runs with the `this` dofile was called with.
name <- "root";
show(dofile("_this.nut"));             // expect: root
show(dofile.call({name = "table"}, "_this.nut"));  // expect: table

show(error_of(@() loadfile("missing.nut")));  // expect: cannot open the file
show(error_of(@() dofile("missing.nut")));    // expect: cannot open the file
// Without raiseerror a compile error is raised but not reported.
show(error_of(@() loadfile("_broken.nut")) != "no error");  // expect: true
show(error_of(@() dofile("_broken.nut", false)) != "no error");  // expect: true
show(error_of(@() writeclosuretofile("io_load_tmp.cnut", print)) != "no error");  // expect: true
