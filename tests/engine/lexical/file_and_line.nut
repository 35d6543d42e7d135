// __LINE__ and __FILE__ (3.x); the source name is the file name as given.
print(__LINE__ + "\n") // expect: 2
print(__FILE__ + "\n") // expect: file_and_line.nut

print(__LINE__ + "\n") // expect: 5
function where() { return __LINE__ }
print(where() + "\n")  // expect: 6
