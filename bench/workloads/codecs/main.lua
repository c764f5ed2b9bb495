local WORDS = {"alpha ", "bravo ", "charlie ", "delta ", "echo ", "foxtrot ", "golf ", "hotel ",
               "india ", "juliett ", "kilo ", "lima ", "mike ", "november ", "oscar ", "papa "}

local function make_text(size)
    local seed, parts, length = 42, {}, 0
    while length < size do
        seed = (seed * 1103515245 + 12345) % 2147483648
        local word = WORDS[(seed // 65536) % 16 + 1]
        parts[#parts + 1] = word
        length = length + #word
    end
    return table.concat(parts)
end

-- Lua has no base64 in its standard library: a plain one.
local ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local ENCODE, DECODE = {}, {}
for i = 1, 64 do
    local c = ALPHABET:sub(i, i)
    ENCODE[i - 1] = c
    DECODE[c:byte()] = i - 1
end

local function base64_encode(s)
    local out = {}
    for i = 1, #s - 2, 3 do
        local a, b, c = s:byte(i, i + 2)
        local v = a << 16 | b << 8 | c
        out[#out + 1] = ENCODE[v >> 18] .. ENCODE[v >> 12 & 63] .. ENCODE[v >> 6 & 63] .. ENCODE[v & 63]
    end
    local rest = #s % 3
    if rest == 1 then
        local a = s:byte(#s)
        out[#out + 1] = ENCODE[a >> 2] .. ENCODE[(a & 3) << 4] .. "=="
    elseif rest == 2 then
        local a, b = s:byte(#s - 1, #s)
        local v = a << 8 | b
        out[#out + 1] = ENCODE[v >> 10] .. ENCODE[v >> 4 & 63] .. ENCODE[(v & 15) << 2] .. "="
    end
    return table.concat(out)
end

local function base64_decode(s)
    local out = {}
    for i = 1, #s, 4 do
        local a, b, c, d = s:byte(i, i + 3)
        local v = DECODE[a] << 18 | DECODE[b] << 12 | (DECODE[c] or 0) << 6 | (DECODE[d] or 0)
        out[#out + 1] = string.char(v >> 16, v >> 8 & 255, v & 255)
    end
    local pad = (s:sub(-2) == "==" and 2) or (s:sub(-1) == "=" and 1) or 0
    local text = table.concat(out)
    return text:sub(1, #text - pad)
end

-- Each token takes the longest match (at most 18 bytes, leaving the last
-- input byte for the token's next byte) that starts in the 4096 bytes before
-- p; among equally long matches the oldest start wins. Growing the prefix one
-- byte at a time and finding its oldest start in the window gives the same
-- token as comparing every start. Positions p, low and at count from 0.
local function lz77_compress(data)
    local n = #data
    local tokens = {}
    local p = 0
    while p < n do
        local low = math.max(0, p - 4096)
        local limit = math.min(18, n - 1 - p)
        local window = data:sub(low + 1, p + limit)
        local best, best_at, length, from = 0, 0, 1, 1
        while length <= limit do
            local found = window:find(data:sub(p + 1, p + length), from, true)
            if found == nil or low + found - 1 >= p then
                break
            end
            best, best_at, from = length, found - 1, found
            length = length + 1
        end
        if best > 0 then
            tokens[#tokens + 1] = string.pack("<i4i4B", p - low - best_at, best, data:byte(p + best + 1))
        else
            tokens[#tokens + 1] = string.pack("<i4i4B", 0, 0, data:byte(p + 1))
        end
        p = p + best + 1
    end
    return string.pack("<I8", #tokens) .. table.concat(tokens)
end

local function lz77_decompress(stream)
    local count = string.unpack("<I8", stream)
    local out = {}
    local pos = 9
    for _ = 1, count do
        local offset, length, following
        offset, length, following, pos = string.unpack("<i4i4B", stream, pos)
        local start = #out - offset
        for i = start + 1, start + length do
            out[#out + 1] = out[i]
        end
        out[#out + 1] = string.char(following)
    end
    return table.concat(out)
end

local text = make_text(100000)
local encoded, decoded, packed, unpacked
for _ = 1, 50 do
    encoded = base64_encode(text)
    decoded = base64_decode(encoded)
end
for _ = 1, 6 do
    packed = lz77_compress(text)
    unpacked = lz77_decompress(packed)
end
print(#text)
print(#encoded)
print(decoded == text and 1 or 0)
print(#packed)
print(unpacked == text and 1 or 0)
