// Loaded by io_load: counts its runs in the root table and returns a value.
::runs <- ("runs" in getroottable() ? ::runs : 0) + 1;
return "answer " + (40 + 2);
