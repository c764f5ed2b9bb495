#!/usr/bin/env python3
"""End-to-end test of the pixel window through the real brix in a real X display.

Starts its own Xvfb, runs a BRIX program that opens a window, draws a known
pattern and waits for keys, and then checks from outside, as a user would see
it: the window's title and size (xdotool), the colours on the screen at
chosen points (a screenshot of the X display taken with ImageMagick's
import), and that keys typed with xdotool reach the program as raylib key
codes. The frame is not cleared between updates, so the second screenshot
must still show the first frame's squares.

Usage: xvfb_window_test.py BRIX
Exits with 77 (skipped) when Xvfb, xdotool or import is missing.
Needs the Debian packages xvfb, xdotool and imagemagick.
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import time

from window_e2e import (
    SKIPPED,
    environment_without_window_settings,
    fill,
    marker_lines,
    program_folder,
    read_ppm,
    say,
    wait_for_key,
)

TITLE = "brix window test"
WIDTH, HEIGHT = 160, 120
SIZE = 10

BLACK = (0, 0, 0)
# Squares as (left, top, colour asked for, colour shown).
FIRST_SQUARES = [
    (20, 20, (255, 0, 0), (255, 0, 0)),
    (60, 20, (0, 511, 0), (0, 255, 0)),
    (100, 20, (256, 300, -1), (0, 44, 255)),
    (20, 60, (0, 0, 255), (0, 0, 255)),  # drawn over a white square in the same frame
]
EARLY_SQUARE = (140, 100, (255, 255, 0), (255, 255, 0))  # queued before the window opens
SECOND_SQUARE = (60, 60, (255, 0, 255), (255, 0, 255))


def program():
    lines = [say("opening")]
    left, top, asked, _ = EARLY_SQUARE
    lines += fill(left, top, SIZE, *asked)
    lines.append(f'$__initwin$({WIDTH} {HEIGHT} "{TITLE}")')
    lines += fill(20, 60, SIZE, 255, 255, 255)
    for left, top, asked, _ in FIRST_SQUARES:
        lines += fill(left, top, SIZE, *asked)
    lines += ["$__winupdate", say("frame 1")]
    lines += wait_for_key()
    left, top, asked, _ = SECOND_SQUARE
    lines += fill(left, top, SIZE, *asked)
    lines += ["$__winupdate", say("frame 2")]
    lines += wait_for_key()
    lines += ["$__closewin", say("closed")]
    return lines


class Failure(Exception):
    pass


class Brix:
    """brix running in a pseudo-terminal, so that each printed line arrives at once."""

    def __init__(self, brix, folder, environment):
        self.master, slave = pty.openpty()
        self.stderr = open(os.path.join(folder, "stderr.txt"), "wb")
        self.process = subprocess.Popen(
            [brix], cwd=folder, env=environment, stdin=subprocess.DEVNULL, stdout=slave, stderr=self.stderr
        )
        os.close(slave)
        self.output = ""

    def read_some(self, seconds):
        ready, _, _ = select.select([self.master], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the program has ended and the terminal is gone
            data = b""
        if not data:
            time.sleep(seconds)
            return False
        self.output += data.decode("utf-8", "replace")
        return True

    def wait_for(self, line, seconds=60):
        deadline = time.monotonic() + seconds
        while line not in marker_lines(self.output):
            if time.monotonic() > deadline:
                raise Failure(f'no line "{line}" within {seconds} s')
            if not self.read_some(0.2) and self.process.poll() is not None:
                while self.read_some(0.05):
                    pass
                if line not in marker_lines(self.output):
                    raise Failure(f'brix ended with status {self.process.returncode} before printing "{line}"')

    def finish(self, seconds=30):
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"brix did not end within {seconds} s")
        while self.read_some(0.05):
            pass
        return status

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.master >= 0:
            os.close(self.master)
            self.master = -1
            self.stderr.close()


def start_xvfb():
    """Starts Xvfb on a free display; returns the process and the display name."""
    reading, writing = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(writing), "-screen", "0", "320x240x24", "-nolisten", "tcp"],
        pass_fds=[writing],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(writing)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([reading], [], [], 1)
        if ready:
            chunk = os.read(reading, 16)
            if not chunk:
                break
            number += chunk
        if time.monotonic() > deadline or server.poll() is not None:
            break
    os.close(reading)
    if not number.strip():
        server.kill()
        server.wait()
        raise Failure("Xvfb did not start")
    return server, ":" + number.decode().strip()


def x_tool(display, *arguments, seconds=20):
    environment = dict(os.environ, DISPLAY=display)
    try:
        run = subprocess.run(list(arguments), env=environment, capture_output=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(arguments)} did not finish within {seconds} s")
    if run.returncode != 0:
        raise Failure(f"{' '.join(arguments)} failed: {run.stderr.decode('utf-8', 'replace').strip()}")
    return run.stdout


def find_window(display):
    """The window's id and its geometry on the screen."""
    window = x_tool(display, "xdotool", "search", "--sync", "--name", f"^{TITLE}$").split()[0].decode()
    name = x_tool(display, "xdotool", "getwindowname", window).decode().rstrip("\n")
    if name != TITLE:
        raise Failure(f'window title "{name}", expected "{TITLE}"')
    fields = dict(
        line.split("=", 1)
        for line in x_tool(display, "xdotool", "getwindowgeometry", "--shell", window).decode().split()
        if "=" in line
    )
    geometry = {key: int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}
    if (geometry["WIDTH"], geometry["HEIGHT"]) != (WIDTH, HEIGHT):
        raise Failure(f"window is {geometry['WIDTH']}x{geometry['HEIGHT']}, expected {WIDTH}x{HEIGHT}")
    return window, geometry


def expected_points(squares):
    """(x, y, colour) in window coordinates: each square's corners and centre, the
    pixels just outside two of its corners, and the background."""
    points = [(0, 0, BLACK), (WIDTH - 1, HEIGHT - 1, BLACK), (WIDTH // 2, 5, BLACK)]
    for left, top, _, shown in squares:
        right, bottom = left + SIZE - 1, top + SIZE - 1
        for x, y in ((left, top), (right, top), (left, bottom), (right, bottom), (left + SIZE // 2, top + SIZE // 2)):
            points.append((x, y, shown))
        points.append((left - 1, top, BLACK))
        points.append((right + 1, bottom, BLACK))
    return points


def check_screen(display, geometry, squares, keep_as):
    """Takes screenshots until the expected colours show (rendering is
    asynchronous); raises with the differences after a few seconds."""
    deadline = time.monotonic() + 10
    while True:
        image = x_tool(display, "import", "-window", "root", "-depth", "8", "ppm:-")
        _, _, rows = read_ppm(image)
        wrong = []
        for x, y, colour in expected_points(squares):
            seen = rows[geometry["Y"] + y][geometry["X"] + x]
            if seen != colour:
                wrong.append(f"({x}, {y}) shows {seen}, expected {colour}")
        if not wrong:
            return
        if time.monotonic() > deadline:
            with open(keep_as, "wb") as handle:
                handle.write(image)
            raise Failure("screen differs (screenshot kept as " + keep_as + "):\n  " + "\n  ".join(wrong))
        time.sleep(0.3)


def type_key(display, window, key):
    # Without a window manager the keyboard focus must be given by hand; the
    # pointer goes there too, for servers whose focus follows the pointer.
    x_tool(display, "xdotool", "mousemove", "--window", window, "5", "5")
    x_tool(display, "xdotool", "windowfocus", "--sync", window)
    x_tool(display, "xdotool", "key", key)


def main():
    brix = sys.argv[1]
    missing = [tool for tool in ("Xvfb", "xdotool", "import") if shutil.which(tool) is None]
    if missing:
        print("SKIP: missing " + ", ".join(missing) + " (Debian packages xvfb, xdotool, imagemagick)")
        return SKIPPED
    server = None
    running = None
    folder = program_folder(program())
    try:
        server, display = start_xvfb()
        environment = environment_without_window_settings()
        environment.update(DISPLAY=display, SDL_VIDEODRIVER="x11")
        # In a sanitizer build, what the system libraries keep to the end is
        # not ours to report.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-suppressions.txt")
        leak_options = environment.get("LSAN_OPTIONS", "")
        environment["LSAN_OPTIONS"] = (leak_options + ":" if leak_options else "") + "suppressions=" + suppressions
        running = Brix(brix, folder.name, environment)
        running.wait_for("frame 1")
        window, geometry = find_window(display)
        check_screen(display, geometry, FIRST_SQUARES + [EARLY_SQUARE], os.path.abspath("window-e2e-frame1.ppm"))
        type_key(display, window, "a")
        running.wait_for("key 65")
        running.wait_for("frame 2")
        check_screen(
            display,
            geometry,
            FIRST_SQUARES + [EARLY_SQUARE, SECOND_SQUARE],
            os.path.abspath("window-e2e-frame2.ppm"),
        )
        type_key(display, window, "Right")
        running.wait_for("key 262")
        running.wait_for("closed")
        status = running.finish()
        if status != 0:
            raise Failure(f"brix ended with status {status}")
    except Failure as failure:
        print(f"FAIL: {failure}")
        if running:
            running.stop()
            print("brix output:\n" + running.output)
            with open(os.path.join(folder.name, "stderr.txt"), "rb") as handle:
                print("brix standard error:\n" + handle.read().decode("utf-8", "replace"))
        return 1
    finally:
        if running:
            running.stop()
        if server:
            server.terminate()
            server.wait()
        folder.cleanup()
    print("X window: title, size, pixels and keys as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
