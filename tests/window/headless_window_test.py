#!/usr/bin/env python3
"""End-to-end test of the pixel window through the real brix, headless.

Runs a BRIX program with BRIX_WINDOW=headless, feeds it keys with
BRIX_HEADLESS_KEYS and checks the frames it leaves in BRIX_HEADLESS_FRAMES
and the key codes it prints. Needs no display.

Usage: headless_window_test.py BRIX
"""
import os
import subprocess
import sys

from window_e2e import environment_without_window_settings, marker_lines, program_folder, read_ppm, say

BLACK = (0, 0, 0)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
WRAPPED = (0, 44, 255)  # red 256, green 300, blue -1


def program():
    return [
        say("start"),
        "$__setpixel$(0 0 255 0 0)",  # queued before the window opens
        '$__initwin$(8 6 "headless test")',
        "$__setpixel$(1 0 256 300 -1)",
        "$__setpixel$(2 0 9 9 9)",
        "$__setpixel$(2 0 0 255 0)",  # the later pixel wins
        "$__setpixel$(-1 0 255 255 255)",  # outside: drawn nowhere
        "$__setpixel$(8 0 255 255 255)",
        "$__setpixel$(0 6 255 255 255)",
        "$__setpixel$(3 5 0 0 255)",  # bottom row: y grows downwards
        "$__winupdate",  # frame 1, keys 65 and 66
        "k = $__getkey",
        say("first"),
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        "$__setpixel$(3 0 0 0 255)",
        "$__winupdate",  # frame 2, no keys
        say("second"),
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        "$__winupdate",  # frame 3, key 262; nothing new drawn
        say("third"),
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        "$__closewin",
        "$__setpixel$(0 0 1 1 1)",
        "$__winupdate",  # no window: no frame
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        say("done"),
    ]


def main():
    brix = sys.argv[1]
    failures = []
    folder = program_folder(program())
    with folder:
        frames = os.path.join(folder.name, "frames")
        environment = environment_without_window_settings()
        environment.update(BRIX_WINDOW="headless", BRIX_HEADLESS_KEYS="65,66;;262", BRIX_HEADLESS_FRAMES=frames)
        try:
            run = subprocess.run(
                [brix], cwd=folder.name, env=environment, stdin=subprocess.DEVNULL, capture_output=True, timeout=120
            )
        except subprocess.TimeoutExpired:
            print("FAIL: brix did not finish within 120 seconds")
            return 1
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            failures.append(f"exit status {run.returncode}; standard error: {run.stderr.decode('utf-8', 'replace')}")
        expected_lines = [
            "start",
            "first",
            "key 65",
            "key 66",
            "key 0",
            "second",
            "key 0",
            "third",
            "key 262",
            "key 0",
            "done",
        ]
        if marker_lines(output) != expected_lines:
            failures.append(f"printed {marker_lines(output)}, expected {expected_lines}")

        saved = sorted(os.listdir(frames)) if os.path.isdir(frames) else []
        if saved != ["frame-0001.ppm", "frame-0002.ppm", "frame-0003.ppm"]:
            failures.append(f"frames saved: {saved}")
        else:
            first_row = [BLACK] * 8
            first_row[0:3] = [RED, WRAPPED, GREEN]
            expected_first = [first_row] + [[BLACK] * 8 for _ in range(5)]
            expected_first[5][3] = BLUE
            expected_second = [row[:] for row in expected_first]
            expected_second[0][3] = BLUE
            for name, expected in (
                ("frame-0001.ppm", expected_first),
                ("frame-0002.ppm", expected_second),
                ("frame-0003.ppm", expected_second),
            ):
                with open(os.path.join(frames, name), "rb") as handle:
                    width, height, rows = read_ppm(handle.read())
                if (width, height) != (8, 6):
                    failures.append(f"{name} is {width}x{height}, expected 8x6")
                elif rows != expected:
                    failures.append(f"{name} shows {rows}, expected {expected}")

    if failures:
        print("FAIL: " + "\n      ".join(failures))
        print("brix output:\n" + output)
        return 1
    print("headless window: frames and keys as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
