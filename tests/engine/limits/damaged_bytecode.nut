// Compiled scripts that are cut short or changed are refused with an error.
function sample(a) {
  local t = {x = [a, "text", 1.5], y = function(q) { return q + 1 }}
  return t.y(t.x[0]) * 2
}
writeclosuretofile("good.cnut", sample)
print(loadfile("good.cnut")(20) + "\n")     // expect: 42
local f = file("good.cnut", "rb")
local data = f.readblob(f.len())
f.close()
function write(name, b, n) {
  local out = file(name, "wb")
  b.seek(0)
  if (n > 0) out.writeblob(b.readblob(n))
  out.close()
}
local accepted = []
for (local n = 1; n < data.len(); n++) {  // an empty file is an empty script
  write("cut.cnut", data, n)
  try { loadfile("cut.cnut"); accepted.append(n) } catch (e) {}
}
print("truncated files accepted: " + accepted.len() + "\n")  // expect: truncated files accepted: 0
local changed = 0
for (local i = 0; i < data.len(); i++) {
  local copy = clone data
  copy[i] = copy[i] ^ 0x5A
  write("bad.cnut", copy, copy.len())
  try { loadfile("bad.cnut"); changed++ } catch (e) {}
}
print("changed files accepted: " + changed + "\n")           // expect: changed files accepted: 0
