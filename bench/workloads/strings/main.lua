-- Lua strings are immutable and s = s .. "ab" copies s every time, so the
-- growing string is built the way Lua programs build one: in a buffer table.
local function build()
    local parts = {}
    local i = 0
    while i < 100000 do
        parts[#parts + 1] = "ab"
        i = i + 1
    end
    return table.concat(parts)
end
local s = build()
local t = string.rep("xyz", 200000)
print(#s + #t)
