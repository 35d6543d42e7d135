local x = 1
throw "inner failure"
