local total = 0
for i = 1, 60000000 do
    total = total + i * 2
end
print(total)
