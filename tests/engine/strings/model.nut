// find and slice against a plain scan, and case mapping over every byte
// (bytes read back signed, hence the masks).
local seed = 5
function rand(n) { seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF; return (seed >> 8) % n }
function naiveFind(s, sub, start) {
  for (local i = start; i + sub.len() <= s.len(); i++) {
    local ok = true
    for (local j = 0; j < sub.len(); j++) if (s[i + j] != sub[j]) { ok = false; break }
    if (ok) return i
  }
  return null
}
local bad = 0
for (local round = 0; round < 300; round++) {
  local s = ""
  local len = rand(40)
  for (local i = 0; i < len; i++) s += "abc\0"[rand(4)].tochar()
  local subLen = 1 + rand(3)
  local sub = ""
  for (local i = 0; i < subLen; i++) sub += "abc\0"[rand(4)].tochar()
  local start = rand(len + 1)
  if (s.find(sub, start) != naiveFind(s, sub, start)) bad++
  local a = rand(len + 1), b = rand(len + 1)
  if (a > b) { local t = a; a = b; b = t }
  local piece = s.slice(a, b)
  if (piece.len() != b - a) bad++
  for (local i = 0; i < piece.len(); i++) if (piece[i] != s[a + i]) bad++
  if (s.slice(0, a) + piece + s.slice(b) != s) bad++
}
print(bad + " mismatches\n")     // expect: 0 mismatches
local caseBad = 0
for (local c = 0; c < 256; c++) {
  local ch = c.tochar()
  local up = (c >= 97 && c <= 122) ? c - 32 : c
  local low = (c >= 65 && c <= 90) ? c + 32 : c
  if ((ch.toupper()[0] & 0xFF) != up || (ch.tolower()[0] & 0xFF) != low || ch.len() != 1) caseBad++
}
print(caseBad + " case mismatches\n") // expect: 0 case mismatches
