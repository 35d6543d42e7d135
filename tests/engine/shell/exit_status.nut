// An integer returned by the main chunk is the exit status.
print("exiting\n")  // expect: exiting
return 3
// expect exit: 3
