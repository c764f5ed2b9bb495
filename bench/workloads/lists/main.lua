local items = {}
for i = 0, 5000000 - 1 do
    items[#items + 1] = i
end
local total = 0
for _, element in ipairs(items) do
    total = total + element
end
local at = -1
for position, element in ipairs(items) do
    if element == 4999999 then
        at = position - 1
        break
    end
end
local reversed = {}
for position = #items, 1, -1 do
    reversed[#reversed + 1] = items[position]
end
print(total)
print(at)
print(reversed[1])
print(#reversed)
