local i = 0
local total = 0
while i < 3000000 do
    i = i + 1
    total = total + i * 2
end
print(total)
