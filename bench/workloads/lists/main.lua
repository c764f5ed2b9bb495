local l = {}
local i = 0
while i < 300000 do
    l[#l + 1] = i
    i = i + 1
end
local total = 0
for _, element in ipairs(l) do
    total = total + element
end
print(total)
