local function clamp(value, low, high)
    if value < low then
        return low
    end
    if value > high then
        return high
    end
    return value
end

local function mix(a, b, t)
    return (a * (100 - t) + b * t) // 100
end

local acc = 0
for i = 0, 8000000 - 1 do
    acc = acc + clamp(mix(i, i * 3, 25), 1000, 500000)
end
print(acc)
