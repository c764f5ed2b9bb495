class Vec:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def total(self):
        return self.x + self.y

    def __getitem__(self, key):
        return self.x if key == "x" else self.y


i = 0
acc = 0
while i < 450000:
    v = Vec(i, i * 2)
    acc += v.total()
    acc += v["x"]
    acc += v["y"]
    i += 1
print(acc)
