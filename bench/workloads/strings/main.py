def build():
    s = ""
    i = 0
    while i < 100000:
        s += "ab"
        i += 1
    return s
s = build()
t = "xyz" * 200000
print(len(s) + len(t))
