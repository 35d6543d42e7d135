// Compiles a script to bytecode: romulet-script roundtrip.nut SOURCE OUTPUT
writeclosuretofile(vargv[1], loadfile(vargv[0]))
