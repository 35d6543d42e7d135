// Calling a missing function: the message names the type that was called.
local handlers = {on = null}

handlers.on(1)
// expect exit: 1
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [attempt to call 'null']
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [main()] uncaught_call.nut line [4]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [handlers] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
