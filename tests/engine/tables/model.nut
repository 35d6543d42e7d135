// 60000 random inserts, overwrites, deletes and lookups on a table, checked
// against a model kept in an array indexed by key number.
local seed = 7
function rand(n) { seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF; return (seed >> 8) % n }
local keyspace = 3000
local model = array(keyspace, null)
local t = {}
local size = 0, bad = 0
function keyOf(k) { return k % 3 == 0 ? k : (k % 3 == 1 ? "s" + k : k + 0.5) }
for (local step = 0; step < 60000; step++) {
  local k = rand(keyspace)
  local key = keyOf(k)
  switch (rand(4)) {
    case 0:
    case 1:
      if (model[k] == null) size++
      model[k] = step
      t[key] <- step
      break
    case 2:
      if (model[k] != null) { if ((delete t[key]) != model[k]) bad++; model[k] = null; size-- }
      else if (key in t) bad++
      break
    default:
      if ((key in t) != (model[k] != null)) bad++
      else if (model[k] != null && t[key] != model[k]) bad++
  }
  if (t.len() != size) bad++
}
local seen = 0
foreach (key, v in t) {
  seen++
  local k = typeof key == "string" ? key.slice(1).tointeger() : (typeof key == "float" ? (key - 0.5).tointeger() : key)
  if (model[k] != v) bad++
}
print(bad + " mismatches, " + (seen == size) + "\n")  // expect: 0 mismatches, true
