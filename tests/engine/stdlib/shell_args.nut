// The shell passes its arguments after the script to the main chunk, as
// strings in vargv; a value that is not an integer gives exit status 0.
// args: one two 3
print(vargv.len() + "\n");             // expect: 3
foreach (a in vargv) print(typeof a + " " + a + "\n");
// expect: string one
// expect: string two
// expect: string 3
return "not a status";
