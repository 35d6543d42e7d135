// INT_MIN / -1 and INT_MIN % -1 either wrap or raise; modulo by zero raises.
local min = -2147483648, m1 = -1
local div = "ok", mod = "ok"
try { local r = min / m1; if (r != min) div = "wrong " + r } catch (e) { }
try { local r = min % m1; if (r != 0) mod = "wrong " + r } catch (e) { }
print(div + " " + mod + "\n")   // expect: ok ok
local z = 0
try { print(5 % z) } catch (e) { print(e + "\n") }  // expect: modulo by zero
try { print(-5 % z) } catch (e) { print(e + "\n") } // expect: modulo by zero
try { print(min % z) } catch (e) { print(e + "\n") } // expect: modulo by zero
try { print(min / z) } catch (e) { print(e + "\n") } // expect: division by zero
local x = 7
try { x %= z } catch (e) { print(e + " " + x + "\n") } // expect: modulo by zero 7
try { x /= z } catch (e) { print(e + " " + x + "\n") } // expect: division by zero 7
print((1 << 33) + " " + (1 << 32) + " " + (-1 >> 40) + "\n") // expect: 2 1 -1
