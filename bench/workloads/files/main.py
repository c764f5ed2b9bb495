import os


def main():
    os.mkdir("files")
    got = 0
    listed = 0
    for _ in range(100):
        for i in range(200):
            with open(f"files/f{i}.txt", "w") as f:
                f.write(f"row {i}; " * 8)
        for i in range(200):
            with open(f"files/f{i}.txt") as f:
                got += len(f.read())
        listed += len(os.listdir("files"))
        for i in range(200):
            os.remove(f"files/f{i}.txt")
    os.rmdir("files")
    print(got)
    print(listed)
    print(int(os.path.exists("files")))


main()
