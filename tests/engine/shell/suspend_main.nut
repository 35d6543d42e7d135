// suspend() in the main chunk ends the script; its integer is the exit status.
print("before\n")   // expect: before
suspend(5)
print("after\n")
// expect exit: 5
