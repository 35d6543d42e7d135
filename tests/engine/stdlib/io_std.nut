// stdin, stdout and stderr are file instances over the process's streams.
function show(x) { print(x + "\n"); }
function error_of(f) { try { f(); } catch (e) { return e; } return "no error"; }

show(typeof stdout + " " + typeof stderr + " " + typeof stdin);  // expect: file file file
print("via print, ");
stdout.writen('A', 'c');
stdout.writen('\n', 'b');              // expect: via print, A
local line = blob();
foreach (c in "to stderr\n") line.writen(c, 'b');
stderr.writeblob(line);                // expect stderr: to stderr
stdout.flush();
// The runner gives the script an empty standard input.
show(error_of(@() stdin.readn('b')));  // expect: io error
// Closing a standard stream's instance leaves the stream itself open.
stdout.close();
show(error_of(@() stdout.tell()));     // expect: the stream is invalid
show("print still works");             // expect: print still works
