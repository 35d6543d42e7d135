// A script run by dofile that raises: the report appears where the error
// happens even though the caller catches it; a compile error is reported
// only with raiseerror.
try {
    dofile("_raises.nut");
} catch (e) {
    print("caught: " + e + "\n");
}
try {
    dofile("_broken.nut", true);
} catch (e) {
    print("caught a compile error\n");
}
// expect: caught: failed with 7
// expect: caught a compile error
// expect stderr:
// expect stderr: AN ERROR HAS OCCURRED [failed with 7]
// expect stderr:
// expect stderr: CALLSTACK
// expect stderr: *FUNCTION [fail()] _raises.nut line [3]
// expect stderr: *FUNCTION [main()] _raises.nut line [5]
// expect stderr: *FUNCTION [dofile()] NATIVE line [-1]
// expect stderr: *FUNCTION [main()] io_dofile_raises.nut line [5]
// expect stderr:
// expect stderr: LOCALS
// expect stderr: [n] 7
// expect stderr: [this] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
// expect stderr: [vargv] ARRAY
// expect stderr: [this] TABLE
// expect stderr: _broken.nut line = (1) column = (11) : error expression expected
