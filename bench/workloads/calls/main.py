def clamp(value, low, high):
    if value < low:
        return low
    if value > high:
        return high
    return value


def mix(a, b, t):
    return (a * (100 - t) + b * t) // 100


def main():
    acc = 0
    for i in range(8000000):
        acc += clamp(mix(i, i * 3, 25), 1000, 500000)
    print(acc)


main()
