class Vec:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def total(self):
        return self.x + self.y

    def __getitem__(self, key):
        return self.x if key == "x" else self.y


def main():
    acc = 0
    for i in range(2000000):
        v = Vec(i, i * 2)
        acc += v.total()
        acc += v["x"]
        acc += v["y"]
    print(acc)


main()
