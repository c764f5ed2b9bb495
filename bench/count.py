#!/usr/bin/env python3
"""Counts the instructions brix executes per unit of work on scaled-down
copies of the bench workloads, with valgrind's callgrind. Wall time on a
shared machine varies by a fifth from run to run; an instruction count does
not, so a change to the interpreter is judged by these figures first.

    python3 bench/count.py [--brix PATH] [--against PATH] [workload ...]

Each workload's loop bound (or argument) is scaled down so that a run takes
a few seconds under callgrind; the count of an empty program (start-up) is
subtracted and the rest divided by the number of units (iterations, calls or
objects). With --against, a second binary is counted too and the change is
shown. Needs valgrind (package "valgrind").
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BRIX = os.path.join(HERE, "..", "build", "release", "src", "start", "brix")

# workload: (replacements in its main.BRIX, units of work after scaling, unit)
SCALED = {
    "fib": ([("$fib$(35)", "$fib$(20)")], 21891, "call"),
    "calls": ([("8000000", "50000")], 50000, "iteration"),
    "objects": ([("2000000", "20000")], 20000, "object"),
    "fields": ([("9000", "60")], 60 * 1000, "element visit"),
    "loop": ([("60000000", "300000")], 300000, "iteration"),
    "strings": ([("3000000", "30000")], 30000, "iteration"),
    "lists": ([("5000000", "50000"), ("4999999", "49999")], 50000, "element"),
    "listtext": ([("500", "5")], 5, "encode and decode of 10,000 items"),
    "files": ([("100", "2")], 2 * 200, "file"),
}


def count(brix, source):
    """Instructions of one run of `source` as main.BRIX, in a fresh folder."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "main.BRIX"), "w") as program:
            program.write(source)
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", os.path.abspath(brix)],
            cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True, check=False)
    found = re.search(r"Collected\s*:\s*(\d+)", done.stderr)
    if done.returncode != 0 or not found:
        sys.exit(f"count.py: callgrind failed on {brix}:\n{done.stderr[-2000:]}")
    return int(found.group(1))


def scaled_source(name):
    replacements, _, _ = SCALED[name]
    with open(os.path.join(HERE, "workloads", name, "main.BRIX")) as program:
        source = program.read()
    for old, new in replacements:
        if old not in source:
            sys.exit(f"count.py: {name}/main.BRIX no longer holds {old!r}; update SCALED")
        source = source.replace(old, new)
    return source


def per_unit(brix, name, startup):
    _, units, _ = SCALED[name]
    return (count(brix, scaled_source(name)) - startup) / units


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--brix", default=DEFAULT_BRIX)
    parser.add_argument("--against", help="a second brix to compare with (the one before a change)")
    parser.add_argument("workloads", nargs="*")
    options = parser.parse_args()
    if not shutil.which("valgrind"):
        sys.exit("count.py: needs valgrind (apt-get install valgrind)")
    names = options.workloads or list(SCALED)
    for name in names:
        if name not in SCALED:
            sys.exit(f"count.py: no scaled form of {name}; known: {', '.join(SCALED)}")

    binaries = [options.brix] + ([options.against] if options.against else [])
    startups = [count(brix, "x = 1\n") for brix in binaries]
    header = f"{'workload':10} {'per':36} {'brix':>10}"
    if options.against:
        header += f" {'against':>10} {'change':>8}"
    print(f"instructions per unit of work (start-up, {startups[0]:,} instructions, subtracted)")
    print(header)
    for name in names:
        figures = [per_unit(brix, name, startup) for brix, startup in zip(binaries, startups)]
        line = f"{name:10} {SCALED[name][2]:36} {figures[0]:>10,.0f}"
        if options.against:
            line += f" {figures[1]:>10,.0f} {(figures[0] - figures[1]) * 100 / figures[1]:>+7.1f}%"
        print(line, flush=True)


if __name__ == "__main__":
    main()
