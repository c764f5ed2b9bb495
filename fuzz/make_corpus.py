#!/usr/bin/env python3
"""Builds the seed corpora of the fuzz targets from the tree's own BRIX texts.

usage: make_corpus.py SOURCE_DIR OUT_DIR

Writes OUT_DIR/TARGET/ for every target (run, split, list_text,
class_snapshot, base64, lz77, byte_text, extended). The run and split targets get every
script test (tests/scripts/**/*.BRIX) and every example program
(examples/**/main.BRIX); the decoders get the texts that those programs hand
to decodelist, reconstructclass, class snapshot literals, _base64decode and
decodebytes, the texts the tests expect to be written, and a few made here.
Nothing is committed: the seeds are copied afresh on every run, so they
follow the tests.
"""

import hashlib
import pathlib
import re
import struct
import sys


def save(directory, data):
    if isinstance(data, str):
        data = data.encode("latin-1", "surrogateescape")
    name = hashlib.sha1(data).hexdigest()
    (directory / name).write_bytes(data)


def files(folder, pattern):
    """The files below `folder` that match `pattern`, sorted. Only files: a
    test may hold a folder of such a name, as one where "also" meets a folder
    where it expects a program."""
    return sorted(path for path in folder.rglob(pattern) if path.is_file())


def string_arguments(text, builtin):
    """The quoted literal arguments of calls of `builtin` in a BRIX text."""
    pattern = re.escape("$" + builtin + "$(") + r"""("[^"]*"|'[^']*')"""
    return [match[1:-1] for match in re.findall(pattern, text)]


def balanced_groups(text, opener):
    """Every substring that starts with `opener` (ending in "(") and runs to
    its matching closing parenthesis, counting parentheses only."""
    found = []
    start = text.find(opener)
    while start >= 0:
        depth = 0
        for index in range(start + len(opener) - 1, len(text)):
            if text[index] == "(":
                depth += 1
            elif text[index] == ")":
                depth -= 1
                if depth == 0:
                    found.append(text[start : index + 1])
                    break
        start = text.find(opener, start + 1)
    return found


def lz77_stream(data):
    """The stream of `data` by the codec's rules: the oldest longest match
    within 4096 bytes, at most 18 long, never covering the last byte."""
    tokens = []
    position = 0
    while position < len(data):
        best_length, best_offset = 0, 0
        for start in range(max(0, position - 4096), position):
            length = 0
            while (length < 18 and position + length < len(data) - 1
                   and data[start + length] == data[position + length]):
                length += 1
            if length > best_length:
                best_length, best_offset = length, position - start
        tokens.append((best_offset, best_length, data[position + best_length]))
        position += best_length + 1
    stream = struct.pack("<Q", len(tokens))
    for offset, length, following in tokens:
        stream += struct.pack("<iiB", offset, length, following)
    return stream


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    targets = ["run", "split", "list_text", "class_snapshot", "base64", "lz77", "byte_text", "extended"]
    folders = {name: out / name for name in targets}
    for folder in folders.values():
        folder.mkdir(parents=True, exist_ok=True)

    programs = files(source / "tests" / "scripts", "*.BRIX")
    programs += files(source / "examples", "main.BRIX")
    expected = files(source / "tests" / "scripts", "*.out")
    texts = [path.read_bytes().decode("latin-1") for path in programs]
    outputs = [path.read_bytes().decode("latin-1") for path in expected]

    for text in texts:
        save(folders["run"], text)
        save(folders["split"], text)
        for argument in string_arguments(text, "decodelist"):
            save(folders["list_text"], argument)
        for argument in string_arguments(text, "reconstructclass"):
            save(folders["class_snapshot"], argument)
        for snapshot in balanced_groups(text, "C("):
            save(folders["class_snapshot"], snapshot)
        for argument in string_arguments(text, "_base64decode"):
            save(folders["base64"], argument)
        for argument in string_arguments(text, "decodebytes"):
            save(folders["byte_text"], argument)
        for argument in string_arguments(text, "_base64encode"):
            save(folders["lz77"], lz77_stream(argument.encode("latin-1")))
    for text in outputs:
        for line in text.splitlines():
            if line.startswith("("):
                save(folders["list_text"], line)
            elif line.startswith("C("):
                save(folders["class_snapshot"], line)

    for seed in ["()", '(1 "a b" (2.5 "x"))', "(() ())", "('single' -12 007 3.)", "(C((x 1)))",
                 "({end 1} C((f {end (self -> 'n')}) (n 2)) \"\")", "((((((((1))))))))", "(  )",
                 "(\"line\nend\" {a\n} (x\ny))"]:
        save(folders["list_text"], seed)
    for seed in ["C()", "C((x 1))", "C((inner C((x 1))) (y 2))", 'C((count 3) (items (1 2)) (name "box"))',
                 "C((n 2) (twice {end ((self -> 'n') * 2)}))", "C((a) (b 1))", "C((a 1) (a 2))",
                 "C((l (1 (2 C((z 0))))) (f 1.5))"]:
        save(folders["class_snapshot"], seed)
    # Nesting at the limit of 1000 levels and past it, within the 4096 bytes
    # an input may have: lists to the limit and one past, parentheses in a
    # string that are no nesting of lists, objects (two parentheses a level)
    # as deep as fits, and text far too deep.
    for seed in ["(" * 1000 + "1" + ")" * 1000, "(" * 1001 + ")" * 1001,
                 "((\"" + "(" * 1500 + ")" * 1500 + "\"))", "(" * 2040 + ")" * 2040]:
        save(folders["list_text"], seed)
    for seed in ["C((a " * 580 + "1" + "))" * 580, "C((a " + "(" * 2040 + ")" * 2040 + "))",
                 "C((l " + "(" * 999 + ")" * 999 + "))"]:
        save(folders["class_snapshot"], seed)
    # Source nested to the limit and one past, and runaway recursion of each
    # kind (the confined interpreter's budget ends it there).
    for seed in ["x = " + "(" * 1000 + "1" + ")" * 1000 + "\n$print$(x)\n", "x = " + "(" * 1001 + "1" + ")" * 1001,
                 "f = " + "{" * 1001 + "}" * 1001, "compare 1 {\n" * 250 + "x = 1\n" + "}\n" * 250,
                 "f = {\n  x = $f$(1)\n}\n$f$(1)\n", "t = \"exec t\"\nexec t\n", "also \"main\"\n",
                 "t = \"$eval$(t)\"\nx = $eval$(t)\n", "class K {\n  x = $K\n}\ny = $K\n",
                 "l = $decodelist$(((\"(\" * 1001) + (\")\" * 1001)))\n"]:
        save(folders["run"], seed)
        save(folders["split"], seed)
    for seed in ["", "Zg==", "Zm8=", "Zm9v", "Zm9vYmFy", "AGEA", "//79", "Zg=v", "Zm9v===="]:
        save(folders["base64"], seed)
    for seed in ["", "065066067", "000255", "0650", "-56", "999", " 7", "06x", "+01"]:
        save(folders["byte_text"], seed)
    # Numbers at the edges of the extended format, and pairs of floats as
    # bytes (significand, then sign and exponent): 1 and 3, the largest and
    # the smallest subnormal, a NaN with a payload and infinity.
    for seed in ["1.5", "-0", " 0.1e-3x", "1e4932", "1.2e4932", "3.6e-4951", "1e-4951", "0x1.8p3",
                 "0x0.fffffffffffffffd8p-16382", "inf", "-Infinity", "nan(0x1f)", "nan(99999999999999999999)",
                 "1" * 60 + "e-60", "0." + "0" * 300 + "1"]:
        save(folders["extended"], seed)
    one, three = struct.pack("<QH", 1 << 63, 0x3fff), struct.pack("<QH", 3 << 62, 0x4000)
    for seed in [one + three, struct.pack("<QH", 2**64 - 1, 0x7ffe) + struct.pack("<QH", 1, 0),
                 struct.pack("<QH", 3 << 62 | 5, 0xffff) + struct.pack("<QH", 1 << 63, 0x7fff) + b"\x07"]:
        save(folders["extended"], seed)
    for seed in [b"", b"a", b"aaaa", b"abcabcabc", b"b" * 21, bytes(range(256)) * 2,
                 (source / "examples" / "hello" / "main.BRIX").read_bytes()[:600]]:
        save(folders["lz77"], lz77_stream(seed))
    # Malformed streams: short, a count beyond the bytes, a match reaching
    # before the start, a length beyond 18.
    for seed in [b"\x01", struct.pack("<Q", 2**63) + b"\x00" * 9, struct.pack("<QiiB", 1, 1, 1, 97),
                 struct.pack("<QiiBiiB", 2, 0, 0, 97, 1, 19, 98)]:
        save(folders["lz77"], seed)


if __name__ == "__main__":
    main()
