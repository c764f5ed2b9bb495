-- Lua has no serialiser in its standard library: a plain one for the same
-- list text that BRIX writes, (1 "a" 2.5 (3 "b")).
local function write_list(list, out)
    out[#out + 1] = "("
    for position, element in ipairs(list) do
        if position > 1 then
            out[#out + 1] = " "
        end
        if type(element) == "table" then
            write_list(element, out)
        elseif type(element) == "string" then
            out[#out + 1] = '"' .. element .. '"'
        elseif math.type(element) == "integer" then
            out[#out + 1] = tostring(element)
        else
            out[#out + 1] = string.format("%.17g", element)
        end
    end
    out[#out + 1] = ")"
end

local function encode_list(list)
    local out = {}
    write_list(list, out)
    return table.concat(out)
end

-- Reads the list that opens at pos; returns it and the position after it.
local function read_list(text, pos)
    local list = {}
    pos = pos + 1
    while true do
        local c = text:sub(pos, pos)
        if c == ")" then
            return list, pos + 1
        elseif c == " " then
            pos = pos + 1
        elseif c == "(" then
            list[#list + 1], pos = read_list(text, pos)
        elseif c == '"' then
            local close = text:find('"', pos + 1, true)
            list[#list + 1] = text:sub(pos + 1, close - 1)
            pos = close + 1
        else
            local stop = text:find("[ )]", pos)
            list[#list + 1] = tonumber(text:sub(pos, stop - 1))
            pos = stop
        end
    end
end

local function decode_list(text)
    return (read_list(text, 1))
end

local items = {}
for i = 0, 9999 do
    local k = i % 4
    if k == 0 then
        items[#items + 1] = i
    elseif k == 1 then
        items[#items + 1] = "item" .. i
    elseif k == 2 then
        items[#items + 1] = i + 0.5
    else
        items[#items + 1] = {i, "n" .. i}
    end
end
local decoded
for _ = 1, 500 do
    local packed = encode_list(items)
    decoded = decode_list(packed)
end
local total, letters, nested = 0, 0, 0
for _, element in ipairs(decoded) do
    if math.type(element) == "integer" then
        total = total + element
    elseif type(element) == "string" then
        letters = letters + #element
    elseif type(element) == "table" then
        nested = nested + #element
    end
end
print(#decoded)
print(total)
print(letters)
print(nested)
