-- Lua strings are immutable and s = s .. x copies s every time, so the
-- growing string is built the way Lua programs build one: in a buffer table.
local function build()
    local parts = {}
    for i = 0, 3000000 - 1 do
        parts[#parts + 1] = "k" .. i .. ","
    end
    return table.concat(parts)
end
local s = build()
local t = string.rep("xyz", 3000000)
print(#s + #t)
