#!/usr/bin/env python3
"""End-to-end test of the pixel window through the real brix in a real X display.

Starts its own Xvfb and runs BRIX programs in it, checking from outside, as a
user would see it: the window's title and size (xdotool), the colours on the
screen at chosen points (a screenshot of the X display taken with
ImageMagick's import), and that keys typed with xdotool reach the program as
raylib key codes. Both window backends (raylib itself and the SDL2
substitute) are held to the same behaviour:

- pixels and colours, channel values wrapped to 8 bits, a later pixel over an
  earlier one, pixels queued before the window opens;
- undrawn pixels keep their colour: the second frame still shows the first
  frame's squares, and a line drawn one pixel per frame over 151 frames is
  whole at the end;
- key codes of letters, digits, punctuation, arrows, function keys, keypad
  keys and modifiers; a held key gives one code; F12 writes no file;
- updates, key reads and closes without a window do nothing; a second
  __initwin replaces the window; sides are clamped to 1..8192;
- without a display, one warning line on standard error and the program
  goes on.

Usage: xvfb_window_test.py BRIX BACKEND   (BACKEND: raylib or sdl)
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
# A line drawn one pixel per update: every pixel must still show after the
# last update, whatever the driver does with its buffers.
LINE_Y, LINE_LENGTH, LINE_COLOUR = 110, 151, (0, 255, 255)

# Keys typed after the line (xdotool key name, raylib code). Keypad keys are
# named by their level without NumLock, so xdotool presses no modifier.
KEYS = [
    ("a", 65), ("m", 77), ("z", 90),
    ("0", 48), ("5", 53), ("9", 57),
    ("space", 32), ("minus", 45), ("comma", 44), ("slash", 47), ("bracketleft", 91), ("grave", 96),
    ("Return", 257), ("Escape", 256), ("Tab", 258), ("BackSpace", 259), ("Delete", 261), ("Home", 268),
    ("Left", 263), ("Right", 262), ("Up", 265), ("Down", 264),
    ("F1", 290), ("F5", 294), ("F11", 300), ("F12", 301),
    ("KP_Insert", 320), ("KP_End", 321), ("KP_Divide", 331), ("KP_Multiply", 332),
    ("KP_Subtract", 333), ("KP_Add", 334), ("KP_Enter", 335), ("KP_Delete", 330),
    ("Shift_L", 340), ("Control_L", 341), ("Alt_L", 342), ("Super_L", 343),
]
# The key that ends the program's key loop.
LAST_KEY = ("q", 81)


def print_keys_until_q():
    """Lines that update the window and print every key that arrives, until Q."""
    return [
        "done = 0",
        "until (done == 0) {",
        "    $__winupdate",
        "    k = $__getkey",
        "    until (k != 0) {",
        '        $print$(("WINDOW-TEST key " + $str$(k)))',
        "        compare (k == 81) {",
        "            done = 1",
        "        }",
        "        k = $__getkey",
        "    }",
        "}",
    ]


def picture_program():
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
    lines += [
        "x = 0",
        f"until (x < {LINE_LENGTH}) {{",
        f"    $__setpixel$(x {LINE_Y} {LINE_COLOUR[0]} {LINE_COLOUR[1]} {LINE_COLOUR[2]})",
        "    $__winupdate",
        "    x += 1",
        "}",
        say("line drawn"),
    ]
    lines += print_keys_until_q()
    lines += ["$__closewin", say("closed")]
    return lines


# Titles of the windows of the edge program, and the sizes they must get.
SIZE_CASES = [
    ("brix size negative", (-5, -5), (1, 1)),
    ("brix size zero", (0, 0), (1, 1)),
    ("brix size huge", (10000, 3), (8192, 3)),
]
FIRST_TITLE, SECOND_TITLE = "brix first window", "brix second window"


def edge_program():
    lines = [
        say("start"),
        # Without a window: nothing happens, and the output so far is kept.
        "$__winupdate",
        "$__closewin",
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        say("no window"),
    ]
    for title, (width, height), _ in SIZE_CASES:
        lines += [f'$__initwin$({width} {height} "{title}")', "$__winupdate", say(title)]
        lines += wait_for_key()
    lines += [f'$__initwin$(60 40 "{FIRST_TITLE}")']
    lines += fill(0, 0, SIZE, 255, 0, 0)
    lines += ["$__winupdate", say("first")]
    lines += wait_for_key()
    # The second window replaces the first; its picture starts black.
    lines += [f'$__initwin$(80 50 "{SECOND_TITLE}")']
    lines += fill(20, 20, SIZE, 0, 255, 0)
    lines += ["$__winupdate", say("second")]
    lines += wait_for_key()
    lines += [
        "$__closewin",
        "$__closewin",
        "$__winupdate",
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        say("closed"),
    ]
    return lines


def no_display_program():
    return [
        say("start"),
        '$__initwin$(40 30 "brix no display")',
        "$__setpixel$(1 1 255 0 0)",
        "$__winupdate",
        "k = $__getkey",
        '$print$(("WINDOW-TEST key " + $str$(k)))',
        "$__closewin",
        say("done"),
    ]


NO_DISPLAY_WARNING = "brix: warning: no display found; the window is not shown\n"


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
        self.seen = 0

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

    def expect(self, line, seconds=60, what=None):
        """Waits for the program's next line, which must be `line`."""
        context = f" ({what})" if what else ""
        deadline = time.monotonic() + seconds
        while len(marker_lines(self.output)) <= self.seen:
            if time.monotonic() > deadline:
                raise Failure(f'no line "{line}" within {seconds} s{context}')
            if not self.read_some(0.2) and self.process.poll() is not None:
                while self.read_some(0.05):
                    pass
                if len(marker_lines(self.output)) <= self.seen:
                    raise Failure(f'brix ended with status {self.process.returncode} before printing "{line}"{context}')
        got = marker_lines(self.output)[self.seen]
        self.seen += 1
        if got != line:
            raise Failure(f'line "{got}" where "{line}" was expected{context}')

    def report(self):
        """Prints what brix wrote so far, after a failure."""
        while self.read_some(0.05):
            pass
        print("brix output:\n" + self.output)
        self.stderr.flush()
        with open(self.stderr.name, "rb") as handle:
            print("brix standard error:\n" + handle.read().decode("utf-8", "replace"))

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


def start_xvfb(screen="320x240x24"):
    """Starts Xvfb on a free display; returns the process and the display name."""
    reading, writing = os.pipe()
    # -noreset: an X server resets when its last client leaves, and refuses
    # connections meanwhile; raylib leaves the display with each closed
    # window, and the next window would find the server resetting.
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(writing), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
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


def windows_named(display, title):
    """The ids of the windows titled exactly `title` (none is no error)."""
    environment = dict(os.environ, DISPLAY=display)
    run = subprocess.run(
        ["xdotool", "search", "--name", f"^{title}$"], env=environment, capture_output=True, timeout=20
    )
    return run.stdout.decode().split()


def search_window(display, title):
    """The id of the window with that title, waiting for it to appear. A
    search races with windows that come and go meanwhile (BadWindow): it is
    tried again."""
    for attempt in range(5):
        try:
            return x_tool(display, "xdotool", "search", "--sync", "--name", f"^{title}$").split()[0].decode()
        except Failure:
            if attempt == 4:
                raise
            time.sleep(0.5)


def find_window(display, title, size):
    """The window's id and its geometry on the screen; checks its title and size."""
    window = search_window(display, title)
    name = x_tool(display, "xdotool", "getwindowname", window).decode().rstrip("\n")
    if name != title:
        raise Failure(f'window title "{name}", expected "{title}"')
    fields = dict(
        line.split("=", 1)
        for line in x_tool(display, "xdotool", "getwindowgeometry", "--shell", window).decode().split()
        if "=" in line
    )
    geometry = {key: int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}
    if (geometry["WIDTH"], geometry["HEIGHT"]) != size:
        raise Failure(f"window \"{title}\" is {geometry['WIDTH']}x{geometry['HEIGHT']}, expected {size[0]}x{size[1]}")
    return window, geometry


def square_points(squares):
    """(x, y, colour) in window coordinates: each square's corners and centre,
    and the pixels just outside two of its corners."""
    points = []
    for left, top, _, shown in squares:
        right, bottom = left + SIZE - 1, top + SIZE - 1
        for x, y in ((left, top), (right, top), (left, bottom), (right, bottom), (left + SIZE // 2, top + SIZE // 2)):
            points.append((x, y, shown))
        points.append((left - 1, top, BLACK))
        points.append((right + 1, bottom, BLACK))
    return points


def picture_points(squares, with_line=False):
    points = [(0, 0, BLACK), (WIDTH - 1, HEIGHT - 1, BLACK), (WIDTH // 2, 5, BLACK)]
    points += square_points(squares)
    if with_line:
        points += [(x, LINE_Y, LINE_COLOUR) for x in range(LINE_LENGTH)]
        points += [(LINE_LENGTH, LINE_Y, BLACK), (5, LINE_Y - 1, BLACK), (5, LINE_Y + 1, BLACK)]
    return points


def check_screen(display, geometry, points, keep_as):
    """Takes screenshots until the expected colours show (rendering is
    asynchronous); raises with the differences after a few seconds."""
    deadline = time.monotonic() + 10
    while True:
        image = x_tool(display, "import", "-window", "root", "-depth", "8", "ppm:-")
        _, _, rows = read_ppm(image)
        wrong = []
        for x, y, colour in points:
            seen = rows[geometry["Y"] + y][geometry["X"] + x]
            if seen != colour:
                wrong.append(f"({x}, {y}) shows {seen}, expected {colour}")
        if not wrong:
            return
        if time.monotonic() > deadline:
            with open(keep_as, "wb") as handle:
                handle.write(image)
            shown = wrong[:20] + ([f"... and {len(wrong) - 20} more"] if len(wrong) > 20 else [])
            raise Failure("screen differs (screenshot kept as " + keep_as + "):\n  " + "\n  ".join(shown))
        time.sleep(0.3)


def focus(display, window):
    # Without a window manager the keyboard focus must be given by hand; the
    # pointer goes there too, for servers whose focus follows the pointer.
    x_tool(display, "xdotool", "mousemove", "--window", window, "0", "0")
    x_tool(display, "xdotool", "windowfocus", "--sync", window)


def type_key(display, window, key):
    focus(display, window)
    x_tool(display, "xdotool", "key", key)


def press_key(display, window, key):
    """Holds the key down across a few updates, as a person does: raylib's
    hotkeys (F12) look at keys that are down when a frame ends."""
    focus(display, window)
    x_tool(display, "xdotool", "keydown", key)
    time.sleep(0.15)
    x_tool(display, "xdotool", "keyup", key)


def check_picture(brix, display, environment, keep_folder):
    """The picture program: pixels, persistence and key codes."""
    folder = program_folder(picture_program())
    running = Brix(brix, folder.name, environment)
    try:
        running.expect("opening")
        running.expect("frame 1")
        window, geometry = find_window(display, TITLE, (WIDTH, HEIGHT))
        check_screen(
            display, geometry, picture_points(FIRST_SQUARES + [EARLY_SQUARE]), os.path.join(keep_folder, "window-e2e-frame1.ppm")
        )
        type_key(display, window, "a")
        running.expect("key 65")
        running.expect("frame 2")
        running.expect("line drawn", seconds=120)
        check_screen(
            display,
            geometry,
            picture_points(FIRST_SQUARES + [EARLY_SQUARE, SECOND_SQUARE], with_line=True),
            os.path.join(keep_folder, "window-e2e-frame-last.ppm"),
        )
        for key, code in KEYS:
            press_key(display, window, key)
            running.expect(f"key {code}", what=f"after typing {key}")
        # A key held past the auto-repeat delay gives one code.
        focus(display, window)
        x_tool(display, "xdotool", "keydown", "b")
        time.sleep(1.5)
        x_tool(display, "xdotool", "keyup", "b")
        type_key(display, window, "c")
        running.expect("key 66", what="after holding b")
        running.expect("key 67", what="after holding b and typing c")
        type_key(display, window, LAST_KEY[0])
        running.expect(f"key {LAST_KEY[1]}")
        running.expect("closed")
        status = running.finish()
        if status != 0:
            raise Failure(f"brix ended with status {status}")
        # No hotkey (F12 screenshot, Ctrl+F12 recording) left a file behind.
        left = sorted(set(os.listdir(folder.name)) - {"main.BRIX", "stderr.txt"})
        if left:
            raise Failure("files appeared in the program's folder: " + ", ".join(left))
    except Failure:
        running.report()
        raise
    finally:
        running.stop()
        folder.cleanup()


def check_edges(brix, display, environment):
    """The edge program: calls without a window, sizes out of range, a second window."""
    folder = program_folder(edge_program())
    running = Brix(brix, folder.name, environment)
    try:
        running.expect("start")
        running.expect("key 0", what="reading a key without a window")
        running.expect("no window")
        for title, _, size in SIZE_CASES:
            running.expect(title)
            window, _ = find_window(display, title, size)
            type_key(display, window, "a")
            running.expect("key 65", what=f"typing into \"{title}\"")
        running.expect("first")
        window, _ = find_window(display, FIRST_TITLE, (60, 40))
        type_key(display, window, "a")
        running.expect("key 65")
        running.expect("second")
        if windows_named(display, FIRST_TITLE):
            raise Failure("the first window is still open after the second __initwin")
        for title, _, _ in SIZE_CASES:
            if windows_named(display, title):
                raise Failure(f'the window "{title}" is still open')
        window, geometry = find_window(display, SECOND_TITLE, (80, 50))
        points = [(5, 5, BLACK), (79, 49, BLACK)] + square_points([(20, 20, None, (0, 255, 0))])
        check_screen(display, geometry, points, os.path.abspath("window-e2e-second.ppm"))
        type_key(display, window, "b")
        running.expect("key 66", what="typing into the second window")
        running.expect("key 0", what="reading a key after the window closed")
        running.expect("closed")
        status = running.finish()
        if status != 0:
            raise Failure(f"brix ended with status {status}")
        if windows_named(display, SECOND_TITLE):
            raise Failure("the second window is still open after __closewin")
    except Failure:
        running.report()
        raise
    finally:
        running.stop()
        folder.cleanup()


def check_no_display(brix, environment):
    """Without a display: one warning on standard error, and the program runs to its end."""
    environment = dict(environment)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        environment.pop(name, None)
    folder = program_folder(no_display_program())
    try:
        run = subprocess.run([brix], cwd=folder.name, env=environment, capture_output=True, timeout=60)
    finally:
        folder.cleanup()
    output = run.stdout.decode("utf-8", "replace")
    errors = run.stderr.decode("utf-8", "replace")
    problems = []
    if run.returncode != 0:
        problems.append(f"brix ended with status {run.returncode}")
    if marker_lines(output) != ["start", "key 0", "done"]:
        problems.append(f"program lines {marker_lines(output)}")
    if errors != NO_DISPLAY_WARNING:
        problems.append(f"standard error {errors!r}, expected {NO_DISPLAY_WARNING!r}")
    if problems:
        raise Failure("without a display: " + "; ".join(problems) + "\nbrix output:\n" + output)


def main():
    brix, backend = sys.argv[1], sys.argv[2]
    missing = [tool for tool in ("Xvfb", "xdotool", "import") if shutil.which(tool) is None]
    if missing:
        print("SKIP: missing " + ", ".join(missing) + " (Debian packages xvfb, xdotool, imagemagick)")
        return SKIPPED
    environment = environment_without_window_settings()
    if backend == "sdl":
        environment["SDL_VIDEODRIVER"] = "x11"
    # In a sanitizer build, what the system libraries keep to the end is
    # not ours to report.
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-suppressions.txt")
    leak_options = environment.get("LSAN_OPTIONS", "")
    environment["LSAN_OPTIONS"] = (leak_options + ":" if leak_options else "") + "suppressions=" + suppressions
    server = None
    try:
        check_no_display(brix, environment)
        server, display = start_xvfb()
        environment["DISPLAY"] = display
        check_picture(brix, display, environment, os.path.abspath("."))
        check_edges(brix, display, environment)
    except Failure as failure:
        print(f"FAIL ({backend}): {failure}")
        return 1
    finally:
        if server:
            server.terminate()
            server.wait()
    print(f"X window ({backend}): pixels, persistence, key codes, edge cases and no display as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
