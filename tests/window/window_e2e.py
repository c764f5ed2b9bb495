"""Shared pieces of the window end-to-end tests.

A test writes a BRIX program as main.BRIX into a fresh temporary folder and
starts the real brix there with no arguments, as a user does. brix first
prints its start-up lines; the programs print lines that begin with MARKER,
and the tests look only at those.
"""
import os
import tempfile

MARKER = "WINDOW-TEST"

# Exit status that tells CTest a test was skipped (SKIP_RETURN_CODE).
SKIPPED = 77


def fill(x, y, size, red, green, blue):
    """The __setpixel lines of a size-by-size square whose top left corner is (x, y)."""
    return [
        f"$__setpixel$({x + dx} {y + dy} {red} {green} {blue})"
        for dy in range(size)
        for dx in range(size)
    ]


def say(text):
    """A line that prints MARKER and the text."""
    return f'$print$("{MARKER} {text}")'


def wait_for_key():
    """Lines that update the window until a key arrives and print its code."""
    return [
        "k = 0",
        "until (k == 0) {",
        "    $__winupdate",
        "    k = $__getkey",
        "}",
        f'$print$(("{MARKER} key " + $str$(k)))',
    ]


def program_folder(lines):
    """A temporary folder holding main.BRIX made of the lines."""
    folder = tempfile.TemporaryDirectory(prefix="brix-window-")
    with open(os.path.join(folder.name, "main.BRIX"), "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")
    return folder


def marker_lines(output):
    """The program's own lines in brix's output, without MARKER."""
    found = []
    for line in output.replace("\r", "\n").split("\n"):
        position = line.find(MARKER + " ")
        if position >= 0:
            found.append(line[position + len(MARKER) + 1 :])
    return found


def read_ppm(data):
    """(width, height, rows of (r, g, b)) of a binary PPM image with 8-bit channels."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position : position + 1].isspace():
            position += 1
        if data[position : position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        start = position
        while not data[position : position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM image")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1 : position + 1 + width * height * 3]
    if len(pixels) != width * height * 3:
        raise ValueError("PPM image is cut short")
    rows = [
        [tuple(pixels[(row * width + column) * 3 : (row * width + column) * 3 + 3]) for column in range(width)]
        for row in range(height)
    ]
    return width, height, rows


def environment_without_window_settings():
    """The process environment minus every variable that picks or drives a window backend."""
    environment = dict(os.environ)
    for name in ("BRIX_WINDOW", "BRIX_HEADLESS_KEYS", "BRIX_HEADLESS_KEYS_FILE", "BRIX_HEADLESS_FRAMES"):
        environment.pop(name, None)
    return environment
