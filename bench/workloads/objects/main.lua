-- A class as Lua writes one: a metatable whose __index holds the methods.
-- The fields are the table's own keys, so v["x"] reads a field directly.
local Vec = {}
Vec.__index = Vec

function Vec.new(x, y)
    return setmetatable({x = x, y = y}, Vec)
end

function Vec:total()
    return self.x + self.y
end

local acc = 0
for i = 0, 2000000 - 1 do
    local v = Vec.new(i, i * 2)
    acc = acc + v:total()
    acc = acc + v["x"]
    acc = acc + v["y"]
end
print(acc)
