// Default values that are arrays or tables are shared by all instances.
class Bag {
  items = []
  meta = {}
  count = 0
}
local a = Bag(), b = Bag()
a.items.append("x")
a.meta.k <- 1
a.count = 5
print(b.items.len() + " " + ("k" in b.meta) + " " + b.count + "\n") // expect: 1 true 0
class Own {
  items = null
  constructor() { items = [] }
}
local c = Own(), d = Own()
c.items.append(1)
print(d.items.len() + "\n")      // expect: 0
