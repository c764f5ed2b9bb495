l = []
i = 0
while i < 300000:
    l.append(i)
    i += 1
total = 0
for element in l:
    total += element
print(total)
