// The 2.2 forms take no names from 3.x scripts: parent, delegate and vargc
// still work as slots, members, locals and parameters.
local node = {parent = "real parent"}
node.setdelegate({x = 1})
print(node.parent + "\n")          // expect: real parent
class Tree { parent = null; constructor(p) { parent = p } }
print(Tree("root node").parent + "\n") // expect: root node
local t = {delegate = "slot named delegate"}
print(t.delegate + "\n")           // expect: slot named delegate
local vargc = 3
print(vargc + "\n")                // expect: 3
local delegate = 7
print((delegate + 1) + "\n")       // expect: 8
function f(parent, vargv) { return parent + vargv }
print(f("param ", "two") + "\n")   // expect: param two
