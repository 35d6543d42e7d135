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
