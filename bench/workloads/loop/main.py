def main():
    total = 0
    for i in range(1, 60000001):
        total += i * 2
    print(total)


main()
