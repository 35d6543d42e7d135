// 20000 random operations on an array checked against a table-based model.
local seed = 99
function rand(n) { seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF; return (seed >> 8) % n }
local a = [], m = {}, n = 0, bad = 0
function check() {
  if (a.len() != n) return 1
  for (local i = 0; i < n; i += 37) if (a[i] != m[i]) return 1
  return 0
}
for (local step = 0; step < 20000; step++) {
  switch (rand(7)) {
    case 0: a.push(step); m[n] <- step; n++; break
    case 1: if (n > 0) { n--; if (a.pop() != m[n]) bad++; delete m[n] } break
    case 2: {
      local i = rand(n + 1)
      a.insert(i, step)
      for (local j = n; j > i; j--) m[j] <- m[j - 1]
      m[i] <- step
      n++
      break
    }
    case 3: if (n > 0) {
      local i = rand(n)
      if (a.remove(i) != m[i]) bad++
      for (local j = i; j < n - 1; j++) m[j] = m[j + 1]
      n--
      delete m[n]
    }
    break
    case 4: if (n > 0) { local i = rand(n); a[i] = -step; m[i] = -step } break
    case 5: if (n > 0 && a.top() != m[n - 1]) bad++; break
    default: if (n > 2) {
      local s = rand(n), e = s + rand(n - s)
      local part = a.slice(s, e)
      if (part.len() != e - s || (e > s && part[0] != m[s])) bad++
    }
  }
  if (step % 500 == 0) bad += check()
}
bad += check()
print(bad + " mismatches, length " + (n == a.len()) + "\n")  // expect: 0 mismatches, length true
