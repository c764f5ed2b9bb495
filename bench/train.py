#!/usr/bin/env python3
"""Runs the programs whose profile optimises a brix built with BRIX_PGO:
every bench workload, scaled down as count.py scales it, and every script
test program. The brix given is the instrumented build; each run adds to
its profile. Output is not checked: the tests do that.

    python3 bench/train.py PATH-TO-INSTRUMENTED-BRIX
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import count  # noqa: E402  (the scaled workloads)

SCRIPT_TESTS = os.path.join(HERE, "..", "tests", "scripts")


def run(brix, source, extra=None):
    """Runs `source` as main.BRIX in a fresh folder, with `extra` (a folder
    of files the program reads) copied in; whatever it does is kept from
    the terminal."""
    with tempfile.TemporaryDirectory() as folder:
        if extra and os.path.isdir(extra):
            shutil.copytree(extra, folder, dirs_exist_ok=True)
        with open(os.path.join(folder, "main.BRIX"), "w", encoding="utf-8", errors="surrogateescape") as program:
            program.write(source)
        environment = dict(os.environ, BRIX_WINDOW="headless")
        try:
            subprocess.run([brix], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False)
        except subprocess.TimeoutExpired:
            pass


def main():
    brix = os.path.abspath(sys.argv[1])
    for name in count.SCALED:
        run(brix, count.scaled_source(name))
    if os.path.isdir(SCRIPT_TESTS):
        for area in sorted(os.listdir(SCRIPT_TESTS)):
            folder = os.path.join(SCRIPT_TESTS, area)
            if not os.path.isdir(folder):
                continue
            for entry in sorted(os.listdir(folder)):
                if entry.endswith(".BRIX"):
                    path = os.path.join(folder, entry)
                    with open(path, encoding="utf-8", errors="surrogateescape") as program:
                        run(brix, program.read(), path[: -len(".BRIX")] + ".files")


if __name__ == "__main__":
    main()
