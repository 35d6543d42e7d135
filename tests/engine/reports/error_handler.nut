// seterrorhandler replaces the report; the handler sees the value and the raising frame.
seterrorhandler(function(e) {
  local info = getstackinfos(2)
  print("handled " + e + " in " + info.func + " at line " + info.line + "\n")
})
function failing() {
  throw "bad thing"
}
failing()
// expect: handled bad thing in failing at line 7
// expect exit: 1
