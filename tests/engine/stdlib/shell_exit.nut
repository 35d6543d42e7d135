// An integer returned by the main chunk becomes the exit status.
print("before exit\n");                // expect: before exit
return 7;
// expect exit: 7
