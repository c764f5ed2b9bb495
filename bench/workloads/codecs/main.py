import base64
import struct

WORDS = ["alpha ", "bravo ", "charlie ", "delta ", "echo ", "foxtrot ", "golf ", "hotel ",
         "india ", "juliett ", "kilo ", "lima ", "mike ", "november ", "oscar ", "papa "]


def make_text(size):
    seed, parts, length = 42, [], 0
    while length < size:
        seed = (seed * 1103515245 + 12345) % 2147483648
        word = WORDS[(seed // 65536) % 16]
        parts.append(word)
        length += len(word)
    return "".join(parts).encode("ascii")


def lz77_compress(data):
    # Each token takes the longest match (at most 18 bytes, leaving the last
    # input byte for the token's next byte) that starts in the 4096 bytes
    # before p; among equally long matches the oldest start wins. Growing
    # the prefix one byte at a time and finding its oldest start in the
    # window gives the same token as comparing every start.
    tokens = []
    p, n = 0, len(data)
    while p < n:
        low = max(0, p - 4096)
        limit = min(18, n - 1 - p)
        window = data[low:p + limit]
        best, best_at, length, at = 0, 0, 1, 0
        while length <= limit:
            at = window.find(data[p:p + length], at)
            if at < 0 or low + at >= p:
                break
            best, best_at = length, at
            length += 1
        if best:
            tokens.append(struct.pack("<iiB", p - low - best_at, best, data[p + best]))
        else:
            tokens.append(struct.pack("<iiB", 0, 0, data[p]))
        p += best + 1
    return struct.pack("<Q", len(tokens)) + b"".join(tokens)


def lz77_decompress(stream):
    (count,) = struct.unpack_from("<Q", stream, 0)
    out = bytearray()
    for offset, length, following in struct.iter_unpack("<iiB", stream[8:8 + 9 * count]):
        start = len(out) - offset
        for i in range(start, start + length):
            out.append(out[i])
        out.append(following)
    return bytes(out)


def main():
    text = make_text(100000)
    for _ in range(50):
        encoded = base64.b64encode(text)
        decoded = base64.b64decode(encoded)
    for _ in range(6):
        packed = lz77_compress(text)
        unpacked = lz77_decompress(packed)
    print(len(text))
    print(len(encoded))
    print(int(decoded == text))
    print(len(packed))
    print(int(unpacked == text))


main()
