// error() writes its text to standard error and does not throw.
print("before\n")       // expect: before
error("to stderr\n")    // expect stderr: to stderr
print("after\n")        // expect: after
error("second ")
error("line\n")         // expect stderr: second line
