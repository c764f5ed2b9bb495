#!/usr/bin/env python3
"""Takes docs/pictures/shell.png again: the built-in shell in a real terminal.

Starts its own Xvfb and an xterm running brix in a fresh project folder
(/tmp/project, so that the prompt reads as in the guide), types a short
session with xdotool, a mistake and a function over three lines among it,
and keeps a screenshot of the terminal.

Usage: take_shell_picture.py BRIX
Needs the Debian packages xvfb, xdotool, imagemagick and xterm. Not a test:
the picture depends on the terminal's fonts, so it is taken by hand after a
change that shows in the shell.
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "window"))

from xvfb_window_test import start_xvfb, x_tool  # noqa: E402

PICTURE = os.path.join(ROOT, "docs", "pictures", "shell.png")
FOLDER = "/tmp/project"
TITLE = "brix shell"
LINES = [
    'name = "Ada"',
    '$print$(("Hello, " + name + "!"))',
    "n = $int$(\"ten\")",
    "twice = {",
    "    end (arg0 * 2)",
    "}",
    "$print$($twice$(21))",
]


def main():
    brix = os.path.abspath(sys.argv[1])
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "xterm") if shutil.which(tool) is None]
    if missing:
        print("missing " + ", ".join(missing) + " (Debian packages xvfb, xdotool, imagemagick, xterm)")
        return 1
    shutil.rmtree(FOLDER, ignore_errors=True)
    os.makedirs(os.path.join(FOLDER, "lib"))
    # The first start writes the shell and waits for enter; the second is the shell.
    subprocess.run([brix], cwd=FOLDER, input=b"\n", capture_output=True, check=True)
    server, display = start_xvfb("1024x768x24")
    terminal = None
    try:
        environment = dict(os.environ, DISPLAY=display, TERM="xterm")
        terminal = subprocess.Popen(
            ["xterm", "-T", TITLE, "-geometry", "98x16", "-fa", "DejaVu Sans Mono", "-fs", "11",
             "-bg", "#1e1e1e", "-fg", "#d4d4d4", "-e", brix],
            cwd=FOLDER, env=environment)
        window = x_tool(display, "xdotool", "search", "--sync", "--name", f"^{TITLE}$").split()[0].decode()
        time.sleep(1.5)
        x_tool(display, "xdotool", "windowfocus", "--sync", window)
        for line in LINES:
            x_tool(display, "xdotool", "type", "--delay", "30", line)
            x_tool(display, "xdotool", "key", "Return")
            time.sleep(0.4)
        time.sleep(1)
        image = x_tool(display, "import", "-window", window, "png:-")
        with open(PICTURE, "wb") as handle:
            handle.write(image)
        print(f"wrote {PICTURE}")
    finally:
        if terminal:
            terminal.kill()
            terminal.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(FOLDER, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
