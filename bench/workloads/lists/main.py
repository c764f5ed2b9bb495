def main():
    items = []
    for i in range(5000000):
        items.append(i)
    total = 0
    for element in items:
        total += element
    at = items.index(4999999)
    reversed_items = items[::-1]
    print(total)
    print(at)
    print(reversed_items[0])
    print(len(reversed_items))


main()
