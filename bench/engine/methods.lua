-- Method calls on class instances with inheritance.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({n = 0}, Counter) end
function Counter:add(d) self.n = (self.n + d) & 0xFFFFFF; return self.n end
function Counter:get() return self.n end
local Double = setmetatable({}, {__index = Counter})
Double.__index = Double
function Double.new() return setmetatable({n = 0}, Double) end
function Double:add(d) return Counter.add(self, d * 2) end
local objs = {Counter.new(), Double.new()}
local sum = 0
for i = 0, 1999999 do
  local o = objs[(i & 1) + 1]
  o:add(i & 15)
  sum = (sum + o:get()) & 0xFFFFFF
end
print(sum)
