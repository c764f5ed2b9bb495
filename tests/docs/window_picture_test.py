#!/usr/bin/env python3
"""The guide's picture of the sketch example must be what brix really shows.

Runs examples/sketch in a real X display (its own Xvfb), draws with the same
keys a user would type (xdotool), takes a screenshot of the window and
compares it pixel for pixel with docs/pictures/sketch.png.

Usage: window_picture_test.py BRIX [--update]
With --update the screenshot replaces docs/pictures/sketch.png.
Exits with 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "window"))

from window_e2e import SKIPPED, environment_without_window_settings, read_ppm  # noqa: E402
from xvfb_window_test import Brix, Failure, search_window, start_xvfb, x_tool  # noqa: E402

PICTURE = os.path.join(ROOT, "docs", "pictures", "sketch.png")
TITLE = "BRIX sketch"
# A short drawing: a red stroke to the right, a green one up, a blue one left.
KEYS = ["Right"] * 3 + ["space"] + ["Right"] * 6 + ["space"] + ["Up"] * 5 + ["space"] + ["Left"] * 8
SETTLE_SECONDS = 20


def type_keys(display, window, keys):
    # Without a window manager the keyboard focus is given by hand.
    x_tool(display, "xdotool", "mousemove", "--window", window, "5", "5")
    x_tool(display, "xdotool", "windowfocus", "--sync", window)
    for key in keys:
        x_tool(display, "xdotool", "key", "--delay", "40", key)


def screenshot(display, window):
    """(PPM bytes, pixel rows) of the window's contents."""
    image = x_tool(display, "import", "-window", window, "-depth", "8", "ppm:-")
    return image, read_ppm(image)[2]


def picture_rows(path):
    image = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    return read_ppm(image)[2]


def main():
    brix = sys.argv[1]
    update = "--update" in sys.argv[2:]
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "convert") if shutil.which(tool) is None]
    if missing:
        print("SKIP: missing " + ", ".join(missing) + " (Debian packages xvfb, xdotool, imagemagick)")
        return SKIPPED
    expected = None if update else picture_rows(PICTURE)
    server = running = None
    folder = tempfile.TemporaryDirectory(prefix="brix-picture-")
    shutil.copy(os.path.join(ROOT, "examples", "sketch", "main.BRIX"), folder.name)
    try:
        server, display = start_xvfb()
        environment = environment_without_window_settings()
        environment.update(DISPLAY=display, SDL_VIDEODRIVER="x11")
        running = Brix(brix, folder.name, environment)
        window = search_window(display, TITLE)
        type_keys(display, window, KEYS)
        # Keys are read one per round and drawing is asynchronous: the picture
        # is taken once it has stopped changing (and matches, when checking).
        deadline = time.monotonic() + SETTLE_SECONDS
        previous = None
        while True:
            image, rows = screenshot(display, window)
            if rows == previous and (update or rows == expected):
                break
            if time.monotonic() > deadline:
                kept = os.path.abspath("sketch-seen.ppm")
                with open(kept, "wb") as handle:
                    handle.write(image)
                raise Failure(f"the window does not show docs/pictures/sketch.png (seen: {kept})")
            previous = rows
            time.sleep(0.5)
        if update:
            os.makedirs(os.path.dirname(PICTURE), exist_ok=True)
            subprocess.run(["convert", "ppm:-", PICTURE], input=image, check=True)
            print(f"wrote {PICTURE}")
        type_keys(display, window, ["q"])
        status = running.finish()
        if status != 0:
            raise Failure(f"brix ended with status {status}")
    except Failure as failure:
        print(f"FAIL: {failure}")
        if running:
            print("brix output:\n" + running.output)
        return 1
    finally:
        if running:
            running.stop()
        if server:
            server.terminate()
            server.wait()
        folder.cleanup()
    print("the sketch window shows the guide's picture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
