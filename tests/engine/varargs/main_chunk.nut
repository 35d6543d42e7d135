// The main chunk is vararg: the script's arguments arrive in vargv.
// args: first 2 third
print(vargv.len() + "\n")           // expect: 3
foreach (i, a in vargv) print(i + " " + a + " " + typeof a + "\n")
// expect: 0 first string
// expect: 1 2 string
// expect: 2 third string
