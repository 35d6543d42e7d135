local x = 1 2 // an error on the very first line
// expect exit: 254
// expect stderr: compile_error_first_line.nut line = (1) column = (13) : error end of statement expected (; or lf)
