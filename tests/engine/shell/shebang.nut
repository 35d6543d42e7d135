#!/usr/bin/env romulet-script
// A first line starting with #! is a comment, so scripts can be executables.
print("shebang ok\n") // expect: shebang ok
