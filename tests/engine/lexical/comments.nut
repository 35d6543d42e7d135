// Line comments, block comments and (3.x) hash comments.
/* a block comment
   over two lines */
# a hash comment
print("a\n") // expect: a
print(/* inside an expression */ "b\n") // expect: b
local x = 1 /* before */ + /* after */ 2
print(x + "\n") // expect: 3
/* block comments do not nest in the sense of // markers: // still inside */
print("c\n") // expect: c
