def build():
    parts = []
    for i in range(3000000):
        parts.append(f"k{i},")
    return "".join(parts)


def main():
    s = build()
    t = "xyz" * 3000000
    print(len(s) + len(t))


main()
