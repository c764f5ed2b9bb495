#!/usr/bin/env python3
"""Runs one BRIX script test through the real brix binary.

NAME.BRIX is copied as main.BRIX into a fresh temporary folder (with the
contents of NAME.files/ when that folder exists) and brix runs there, with
NAME.in as standard input (or nothing). Checks, each only when its file exists:

  NAME.out      standard output after the start-up lines ("t", "Starting
                BRIX 3" and the loading report of main.BRIX), byte for byte
  NAME.fullout  the whole standard output, byte for byte
  NAME.status   the exit status (default 0)
  NAME.err      a text that standard error must contain
  NAME.after    lines "path<TAB>content" of files the run must leave behind,
                content in Python string escapes; "path<TAB>-" means absent
  NAME.warnings the exact lines of standard error with BRIX_WARN=1: the
                program then runs a second time with warnings on, and its
                standard output and exit status must be the same as without

and, when it exists, NAME.env adds environment variables for the run: lines
"KEY=VALUE" (the value taken as it stands, up to the line end); blank lines
and lines starting with "#" are skipped.

An example program runs from its own folder instead:

  run_script_test.py BRIX examples/NAME/main.BRIX tests/examples/NAME

copies the example's other files beside it and reads the expectations from
tests/examples/NAME.out, .in, ... so that the examples themselves are tested.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def startup_lines(source: bytes) -> bytes:
    text = b"tStarting BRIX 3\nreading file...\n"
    lines = source.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for number in range(len(lines)):
        text += b"line %d\r" % number
    return text + b"\nOK.\n"


def read_environment(path: str) -> dict:
    variables = {}
    for line in open(path, encoding="utf-8").read().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        key, separator, value = line.partition("=")
        if not separator or not key:
            raise SystemExit(f"{path}: expected KEY=VALUE, got {line!r}")
        variables[key] = value
    return variables


def check_warnings(brix, folder, source, base, environment, plain) -> list:
    """Runs the program again with warnings on, in a fresh copy of its folder."""
    failures = []
    with tempfile.TemporaryDirectory(prefix="brix-warn-") as again:
        if os.path.isdir(base + ".files"):
            shutil.copytree(base + ".files", again, dirs_exist_ok=True)
        with open(os.path.join(again, "main.BRIX"), "wb") as handle:
            handle.write(source)
        stdin = open(base + ".in", "rb") if os.path.exists(base + ".in") else subprocess.DEVNULL
        warned = subprocess.run([brix], cwd=again, env=dict(environment, BRIX_WARN="1"), stdin=stdin,
                                capture_output=True, timeout=120)
    if warned.stdout != plain.stdout:
        failures.append(f"standard output changes with warnings on\n  without: {plain.stdout!r}\n  with:    {warned.stdout!r}")
    if warned.returncode != plain.returncode:
        failures.append(f"exit status {warned.returncode} with warnings on, {plain.returncode} without")
    expected = open(base + ".warnings", "rb").read().decode("utf-8").splitlines()
    got = warned.stderr.decode("utf-8", errors="replace").splitlines()
    if got != expected:
        failures.append("standard error with warnings on\n  got:\n    " + "\n    ".join(got) +
                        "\n  expected:\n    " + "\n    ".join(expected))
    if b"warning" in plain.stderr:
        failures.append(f"warnings without BRIX_WARN: {plain.stderr!r}")
    return failures


def main() -> int:
    brix, script = sys.argv[1], sys.argv[2]
    example = len(sys.argv) > 3
    base = sys.argv[3] if example else script[: -len(".BRIX")]
    source = open(script, "rb").read()
    with tempfile.TemporaryDirectory(prefix="brix-test-") as folder:
        if example:
            home = os.path.dirname(os.path.abspath(script))
            for entry in os.listdir(home):
                if entry not in ("main.BRIX", "README.md"):
                    shutil.copy(os.path.join(home, entry), folder)
        elif os.path.isdir(base + ".files"):
            shutil.copytree(base + ".files", folder, dirs_exist_ok=True)
        with open(os.path.join(folder, "main.BRIX"), "wb") as handle:
            handle.write(source)
        stdin = open(base + ".in", "rb") if os.path.exists(base + ".in") else subprocess.DEVNULL
        environment = os.environ.copy()
        if os.path.exists(base + ".env"):
            environment.update(read_environment(base + ".env"))
        try:
            run = subprocess.run([brix], cwd=folder, env=environment, stdin=stdin, capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            print("FAIL: brix did not finish within 120 seconds")
            return 1
        failures = []
        expected_status = 0
        if os.path.exists(base + ".status"):
            expected_status = int(open(base + ".status").read().strip())
        if run.returncode != expected_status:
            failures.append(f"exit status {run.returncode}, expected {expected_status}")
        if os.path.exists(base + ".fullout"):
            expected = open(base + ".fullout", "rb").read()
            if run.stdout != expected:
                failures.append(f"standard output\n  got:      {run.stdout!r}\n  expected: {expected!r}")
        if os.path.exists(base + ".out"):
            expected = startup_lines(source) + open(base + ".out", "rb").read()
            if run.stdout != expected:
                prefix = startup_lines(source)
                got = run.stdout[len(prefix):] if run.stdout.startswith(prefix) else run.stdout
                failures.append(
                    f"standard output after start-up\n  got:      {got!r}\n  expected: {expected[len(prefix):]!r}")
        if os.path.exists(base + ".err"):
            fragment = open(base + ".err", "rb").read().strip()
            if fragment not in run.stderr:
                failures.append(f"standard error lacks {fragment!r}\n  got: {run.stderr!r}")
        if os.path.exists(base + ".after"):
            for line in open(base + ".after", encoding="utf-8").read().splitlines():
                if not line.strip():
                    continue
                path, content = line.split("\t", 1)
                full = os.path.join(folder, path)
                if content == "-":
                    if os.path.exists(full):
                        failures.append(f"{path} should not exist")
                    continue
                expected = content.encode("latin-1").decode("unicode_escape").encode("latin-1")
                if not os.path.isfile(full):
                    failures.append(f"{path} is missing")
                elif open(full, "rb").read() != expected:
                    failures.append(f"{path} holds {open(full, 'rb').read()!r}, expected {expected!r}")
        if os.path.exists(base + ".warnings"):
            failures += check_warnings(brix, folder, source, base, environment, run)
        if b"runtime error" in run.stderr or b"Sanitizer" in run.stderr:
            failures.append(f"sanitizer report:\n{run.stderr.decode(errors='replace')}")
        for failure in failures:
            print("FAIL:", failure)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
