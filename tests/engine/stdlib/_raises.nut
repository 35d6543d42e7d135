// Loaded by io_dofile_raises: raises from a function.
function fail(n) {
    throw "failed with " + n;
}
fail(7);
