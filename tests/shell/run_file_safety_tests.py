#!/usr/bin/env python3
"""End-to-end tests of how the shell and the bootstrap keep their files whole.

    run_file_safety_tests.py BRIX CASE

  full_disk         on a small tmpfs that is full: the bootstrap cannot write
                    the shell to main.BRIX, and the shell cannot write its
                    snapshot to SLB.BUF. Each is an error (status 1) naming
                    the file, and leaves no partial file and no temporary file
                    behind; the old SLB.BUF stays as it was. Skipped (status
                    77) where this process may not mount a tmpfs.
  special_lib_entries  a lib holding a FIFO, a socket and a link to a device
                    beside a file and a folder: the start-up save skips each
                    of the three with a notice instead of waiting on the FIFO
                    for ever, and the snapshot holds the rest.
  lost_output       standard output that cannot be written (/dev/full, a
                    pipe closed with SIGPIPE ignored) is reported on standard
                    error and the exit status is 1, not 0; a program that
                    fails anyway keeps its own status.
"""
import base64
import os
import socket
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_shell_tests import (BANNER, Failure, check, expected_shell, loading_report,  # noqa: E402
                             read_file_text, run_case)

SKIPPED = 77
START = b"tStarting BRIX 3\n"


def run(brix: str, folder: str, stdin: bytes = b"") -> subprocess.CompletedProcess:
    try:
        result = subprocess.run([brix], cwd=folder, input=stdin, capture_output=True, timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("brix did not finish within 30 seconds")
    check(b"runtime error" not in result.stderr and b"Sanitizer" not in result.stderr,
          "sanitizer report:\n" + result.stderr.decode(errors="replace"))
    return result


class SmallDisk:
    """A tmpfs of 64 KiB on a new folder, filled up by fill()."""

    def __init__(self, where: str) -> None:
        self.where = where
        os.mkdir(where)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", where], capture_output=True)
        self.mounted = mounted.returncode == 0

    def fill(self) -> None:
        """Takes every free block with one file, so that no write grows."""
        with open(os.path.join(self.where, "filler"), "wb", buffering=0) as filler:
            try:
                while True:
                    filler.write(b"f" * 4096)
            except OSError:
                pass

    def close(self) -> None:
        if self.mounted:
            subprocess.run(["umount", "-l", self.where], capture_output=True)


def case_full_disk(brix: str, folder: str) -> int:
    boot = SmallDisk(os.path.join(folder, "boot"))
    save = SmallDisk(os.path.join(folder, "save"))
    try:
        if not (boot.mounted and save.mounted):
            print("skipped: this process may not mount a tmpfs")
            return SKIPPED

        # The bootstrap cannot write the shell: no main.BRIX at all, rather
        # than a cut-off one that the next start would run.
        boot.fill()
        result = run(brix, boot.where, b"\n")
        check(result.returncode == 1, f"bootstrap: exit status {result.returncode}, expected 1")
        check(result.stdout == START + b"file main.BRIX not found!\nrestoring file with built-in REPL.\n",
              f"bootstrap: standard output {result.stdout!r}")
        check(b"_writefile cannot write the file: No space left on device [main.BRIX]" in result.stderr,
              f"bootstrap: standard error {result.stderr!r}")
        check(os.listdir(boot.where) == ["filler"], f"bootstrap left {os.listdir(boot.where)}")

        # The shell cannot write a new snapshot: the old one stays whole.
        Path(save.where, "main.BRIX").write_bytes(expected_shell())
        os.mkdir(os.path.join(save.where, "lib"))
        Path(save.where, "lib", "big.txt").write_bytes(b"0123456789abcdef" * 1024)
        Path(save.where, "SLB.BUF").write_bytes(b'(("old.txt") ("b2xk"))')
        save.fill()
        result = run(brix, save.where)
        check(result.returncode == 1, f"save: exit status {result.returncode}, expected 1")
        expected = START + loading_report(expected_shell()) + BANNER + b"saving SLB...\r"
        check(result.stdout == expected, f"save: standard output\n  got:      {result.stdout!r}\n"
                                         f"  expected: {expected!r}")
        check(b"_writefile cannot write the file: No space left on device [SLB.BUF]" in result.stderr,
              f"save: standard error {result.stderr!r}")
        check(Path(save.where, "SLB.BUF").read_bytes() == b'(("old.txt") ("b2xk"))', "save: SLB.BUF changed")
        check(sorted(os.listdir(save.where)) == ["SLB.BUF", "filler", "lib", "main.BRIX"],
              f"save left {sorted(os.listdir(save.where))}")
    finally:
        boot.close()
        save.close()
    return 0


def case_special_lib_entries(brix: str, folder: str) -> int:
    library = os.path.join(folder, "lib")
    os.mkdir(library)
    Path(library, "kept.txt").write_bytes(b"kept\n")
    os.mkdir(os.path.join(library, "folder"))
    os.mkfifo(os.path.join(library, "pipe"))
    os.symlink("/dev/zero", os.path.join(library, "zeros"))
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.path.join(library, "sock"))
    Path(folder, "main.BRIX").write_bytes(expected_shell())
    try:
        result = run(brix, folder)
    finally:
        listener.close()
    check(result.returncode == 0, f"exit status {result.returncode}, stderr {result.stderr!r}")

    # One notice for each entry that is neither a file nor a folder, in the
    # order the folder lists them, then the save as usual.
    listed = os.listdir(library)
    notices = b"".join(b"skipped lib/" + name.encode() + b": not a regular file.\n"
                       for name in listed if name in ("pipe", "sock", "zeros"))
    expected = (START + loading_report(expected_shell()) + BANNER + b"saving SLB...\r" + notices +
                b"saved SLB.     \nOK\n")
    check(result.stdout.startswith(expected),
          f"standard output\n  got:      {result.stdout!r}\n  expected: {expected!r}...")

    # A folder keeps its place in the snapshot as an empty text.
    names = [name for name in listed if name in ("kept.txt", "folder")]
    texts = [base64.b64encode(read_file_text(b"kept\n") if name == "kept.txt" else b"") for name in names]
    snapshot = (b"((" + b" ".join(b'"' + name.encode() + b'"' for name in names) + b") (" +
                b" ".join(b'"' + text + b'"' for text in texts) + b"))")
    written = Path(folder, "SLB.BUF").read_bytes()
    check(written == snapshot, f"SLB.BUF\n  got:      {written!r}\n  expected: {snapshot!r}")
    return 0


def case_lost_output(brix: str, folder: str) -> int:
    program = os.path.join(folder, "main.BRIX")
    Path(program).write_text('$print$("hello")\n')
    with open("/dev/full", "wb") as full:
        result = subprocess.run([brix], cwd=folder, stdout=full, stderr=subprocess.PIPE, timeout=30)
    check(result.returncode == 1, f"/dev/full: status {result.returncode}")
    check(result.stderr == b"brix: error: standard output could not be written: No space left on device\n",
          f"/dev/full: stderr {result.stderr!r}")

    # A reader that has gone away, with SIGPIPE ignored as a parent may leave
    # it: every write fails with EPIPE, and the status says so.
    Path(program).write_text('i = 0\nuntil (i < 100000) {\n    $print$(i)\n    i += 1\n}\n')
    reading, writing = os.pipe()
    os.close(reading)
    result = subprocess.run(["sh", "-c", 'trap "" PIPE; exec "$0"', brix], cwd=folder, stdout=writing,
                            stderr=subprocess.PIPE, timeout=60)
    os.close(writing)
    check(result.returncode == 1 and b"Broken pipe" in result.stderr,
          f"closed pipe: status {result.returncode}, stderr {result.stderr!r}")

    # A run-time error keeps its own status and message; the lost output
    # adds nothing to it.
    Path(program).write_text('$print$("hello")\nx = $int$("ten")\n')
    with open("/dev/full", "wb") as full:
        result = subprocess.run([brix], cwd=folder, stdout=full, stderr=subprocess.PIPE, timeout=30)
    check(result.returncode == 1 and result.stderr.count(b"\n") == 1 and b"stoi" in result.stderr,
          f"error with lost output: status {result.returncode}, stderr {result.stderr!r}")
    return 0


CASES = {
    "lost_output": case_lost_output,
    "full_disk": case_full_disk,
    "special_lib_entries": case_special_lib_entries,
}


def main() -> int:
    return run_case(CASES, "run_file_safety_tests.py", "brix-files-")


if __name__ == "__main__":
    sys.exit(main())
