// Containers changed while something walks them: the outcome may vary,
// but the engine must neither crash nor hang.
function attempt(name, f) {
  try { f() } catch (e) {}
  print(name + " survived\n")
}
attempt("array pop in foreach", function() {
  local a = [1, 2, 3, 4, 5, 6]
  foreach (i, v in a) a.pop()
})
attempt("array growth in foreach", function() {
  local a = [1, 2, 3], n = 0
  foreach (v in a) { a.append(v); if (++n > 1000) break }
})
attempt("table growth in foreach", function() {
  local t = {a = 1, b = 2}, n = 0
  foreach (k, v in t) { t["k" + n] <- n; if (++n > 5000) break }
})
attempt("table delete in foreach", function() {
  local t = {}
  for (local i = 0; i < 100; i++) t[i] <- i
  foreach (k, v in t) { delete t[k]; if (k + 1 in t) delete t[k + 1] }
})
attempt("table clear in foreach", function() {
  local t = {a = 1, b = 2, c = 3}
  foreach (k, v in t) t.clear()
})
attempt("sort comparator clears the array", function() {
  local a = []
  for (local i = 0; i < 100; i++) a.append((i * 37) % 100)
  a.sort(function(x, y) { a.clear(); return x <=> y })
})
attempt("sort comparator grows the array", function() {
  local a = [5, 3, 1, 4, 2]
  a.sort(function(x, y) { a.append(0); return x <=> y })
})
attempt("map callback resizes the array", function() {
  local a = [1, 2, 3, 4]
  a.map(function(v) { a.resize(0); return v })
})
attempt("apply callback extends the array", function() {
  local a = [1, 2, 3]
  a.apply(function(v) { if (a.len() < 100) a.extend([9, 9]); return v })
})
attempt("filter callback clears the array", function() {
  local a = [1, 2, 3]
  a.filter(function(i, v) { a.clear(); return true })
})
attempt("reduce callback pops", function() {
  local a = [1, 2, 3, 4]
  a.reduce(function(p, c) { a.pop(); return p + c })
})
attempt("delegate changed during lookup", function() {
  local d = {}
  local t = {}
  t.setdelegate(d)
  local unhook = {}.setdelegate  // taken from another table: t's own lookups would reach _get again
  d.setdelegate({function _get(k) { unhook.call(t, null); return 1 }})
  local x = t.missing
})
attempt("string built from itself", function() {
  local s = "ab"
  for (local i = 0; i < 16; i++) s = s + s.slice(s.len() / 2) + s
})
// expect: array pop in foreach survived
// expect: array growth in foreach survived
// expect: table growth in foreach survived
// expect: table delete in foreach survived
// expect: table clear in foreach survived
// expect: sort comparator clears the array survived
// expect: sort comparator grows the array survived
// expect: map callback resizes the array survived
// expect: apply callback extends the array survived
// expect: filter callback clears the array survived
// expect: reduce callback pops survived
// expect: delegate changed during lookup survived
// expect: string built from itself survived
