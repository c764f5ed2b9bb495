i = 0
total = 0
while i < 3000000:
    i += 1
    total += i * 2
print(total)
