import json


def main():
    items = []
    for i in range(10000):
        k = i % 4
        if k == 0:
            items.append(i)
        elif k == 1:
            items.append("item" + str(i))
        elif k == 2:
            items.append(i + 0.5)
        else:
            items.append([i, "n" + str(i)])
    for _ in range(500):
        packed = json.dumps(items)
        decoded = json.loads(packed)
    print(len(decoded))
    print(sum(e for e in decoded if type(e) is int))
    print(sum(len(e) for e in decoded if type(e) is str))
    print(sum(len(e) for e in decoded if type(e) is list))


main()
