#!/usr/bin/env python3
"""How brix ends runaway recursion and nesting that is too deep.

    run_limits_tests.py BRIX CASE [--sanitized]

Each case runs the real brix on generated programs, each in a fresh
temporary folder, and checks the exit status, standard error, and the time
and peak memory of the run (this script's own clock and the child's
resource usage from wait4; its peak includes the few MB of the copy of
this script that the child is until it starts brix). Time bounds are about ten times what a debug build takes on a
quiet machine, so a busy one does not fail them; memory bounds are the
promises the README makes.

  address_space  under a cap on address space (ulimit -v) brix takes the
                 largest stack it can map and guards it: 100,000-deep
                 recursion works under a 4 GB cap, and runaway recursion ends
                 with the "too deeply nested" error, not a crash, under caps
                 down to the smallest brix starts with (where it runs on the
                 process stack). Skipped (status 77) in sanitizer builds,
                 which reserve more address space than any such cap.
  recursion      runaway recursion of every kind (function, method, class,
                 exec, eval, also) ends with the error within 1 GB and a few
                 seconds; 100,000-deep recursion of a function, a method and
                 a class still works.
  nesting        source, blocks, list text and class snapshot text nested far
                 too deep stop at once with their errors; list and snapshot
                 text at the limit read back in memory linear in their size.
  reloading      a program that writes a file anew and loads it with "also"
                 again and again keeps only the newest text. Skipped (status
                 77) in sanitizer builds.

--sanitized (set by the sanitizer build) loosens the time and memory bounds:
the sanitizers make every frame and allocation several times larger.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIPPED = 77
MB = 1 << 20
# The README's promise: a runaway recursion ends within 1 GB.
RECURSION_MEMORY = 1024 * MB
TOO_DEEP = b"too deeply nested"
SOURCE_TOO_DEEP = b"braces or parentheses nested more than 1000 levels deep"
VALUES_TOO_DEEP = b"lists or objects nested more than 1000 levels deep"


class Failure(Exception):
    pass


class Run:
    def __init__(self, status, stdout, stderr, seconds, peak_bytes):
        self.status, self.stdout, self.stderr = status, stdout, stderr
        self.seconds, self.peak_bytes = seconds, peak_bytes

    def describe(self):
        return (f"status {self.status}, {self.seconds:.2f} s, {self.peak_bytes // MB} MB, "
                f"stderr {self.stderr[-300:]!r}, stdout tail {self.stdout[-200:]!r}")


def run_brix(brix, program, files=None, address_space_kb=None, stack_kb=None, timeout=300):
    """Runs `program` as main.BRIX in a fresh folder; `files` maps further
    file names to their text. The limits apply to brix alone."""
    folder = tempfile.mkdtemp(prefix="brix-limits-")
    try:
        with open(os.path.join(folder, "main.BRIX"), "w") as out:
            out.write(program)
        for name, text in (files or {}).items():
            with open(os.path.join(folder, name), "w") as out:
                out.write(text)

        # Limits are set by a small shell that then becomes brix, as
        # "ulimit" in a subshell would: the peak memory measured is then
        # brix's own, not that of a copy of this script.
        command = [brix]
        limits = []
        if stack_kb is not None:
            limits.append(f"ulimit -s {stack_kb}")
        if address_space_kb is not None:
            limits.append(f"ulimit -v {address_space_kb}")
        if limits:
            command = ["/bin/sh", "-c", "; ".join(limits) + '; exec "$0"', brix]
        # Output goes to files and the child is reaped with wait4, which
        # gives this one run's own peak memory.
        stdout_file = tempfile.TemporaryFile()
        stderr_file = tempfile.TemporaryFile()
        started = time.monotonic()
        child = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=stdout_file,
                                 stderr=stderr_file)
        timer = threading.Timer(timeout, child.kill)
        timer.start()
        try:
            _, wait_status, usage = os.wait4(child.pid, 0)
        finally:
            timer.cancel()
        seconds = time.monotonic() - started
        child.returncode = os.waitstatus_to_exitcode(wait_status)
        if seconds >= timeout:
            raise Failure(f"brix ran longer than {timeout} s")
        stdout_file.seek(0)
        stderr_file.seek(0)
        return Run(child.returncode, stdout_file.read(), stderr_file.read(), seconds, usage.ru_maxrss * 1024)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_checks(checks):
    """Runs every check, reporting each failure; true when all passed."""
    passed = True
    for check in checks:
        try:
            check()
        except Failure as failure:
            print(f"FAIL: {failure}", flush=True)
            passed = False
    return passed


def expect_error(name, run, message, seconds, memory):
    if run.status != 1 or message not in run.stderr:
        raise Failure(f"{name}: expected exit 1 with {message!r}; got {run.describe()}")
    expect_bounds(name, run, seconds, memory)


def expect_output(name, run, output, seconds, memory):
    if run.status != 0 or not run.stdout.endswith(output):
        raise Failure(f"{name}: expected exit 0 and output ending {output!r}; got {run.describe()}")
    expect_bounds(name, run, seconds, memory)


def expect_bounds(name, run, seconds, memory):
    if run.seconds > seconds:
        raise Failure(f"{name}: took {run.seconds:.2f} s, more than {seconds} s; {run.describe()}")
    if run.peak_bytes > memory:
        raise Failure(f"{name}: peak memory {run.peak_bytes // MB} MB, more than {memory // MB} MB")
    print(f"ok {name}: {run.seconds:.2f} s, {run.peak_bytes // MB} MB", flush=True)


# Programs -----------------------------------------------------------------

def deep_function(depth):
    return ("f = {\n  compare (arg0 > 0) {\n    x = $f$((arg0 - 1))\n  }\n}\n"
            f"$f$({depth})\n$print$(\"deep {depth}\")\n")


DEEP_METHOD = """n = 0
class K {
  go = {
    n += 1
    compare (n < 100000) {
      x = $(self -> "go")
    }
  }
}
o = $K
x = $(o -> "go")
$print$(n)
"""

DEEP_CLASS = """n = 0
class K {
  n += 1
  compare (n < 100000) {
    x = $K
  }
}
y = $K
$print$(n)
"""

RUNAWAY_FUNCTION = "f = {\n  x = $f$(1)\n}\n$f$(1)\n"

# Each kind of runaway recursion: its program, any further files, and the
# time a debug build takes on a quiet machine.
RUNAWAYS = [
    ("function", RUNAWAY_FUNCTION, None, 3.0),
    ("method", "class K {\n  go = {\n    x = $(self -> \"go\")\n  }\n}\no = $K\nx = $(o -> \"go\")\n", None, 3.0),
    ("class", "class K {\n  x = $K\n}\ny = $K\n", None, 3.0),
    ("exec", "t = \"exec t\"\nexec t\n", None, 4.5),
    ("eval", "t = \"$eval$(t)\"\nx = $eval$(t)\n", None, 5.0),
    ("also", "also \"main\"\n", None, 6.5),
    ("also of another file", "also \"again\"\n", {"again.BRIX": "also \"again\"\n"}, 6.5),
]


# Cases --------------------------------------------------------------------

def case_recursion(brix, sanitized):
    slow = 10 if sanitized else 1
    memory = RECURSION_MEMORY * (4 if sanitized else 1)
    checks = []
    for name, program, files, measured in RUNAWAYS:
        def check(name=name, program=program, files=files, measured=measured):
            run = run_brix(brix, program, files)
            expect_error(f"runaway {name}", run, TOO_DEEP, 10 * measured * slow, memory)
        checks.append(check)

    def function_100000():
        expect_output("function 100,000 deep", run_brix(brix, deep_function(100000)), b"deep 100000\n",
                      25 * slow, memory)

    def method_100000():
        expect_output("method 100,000 deep", run_brix(brix, DEEP_METHOD), b"100000\n", 20 * slow, memory)

    def class_100000():
        expect_output("class 100,000 deep", run_brix(brix, DEEP_CLASS), b"100000\n", 20 * slow, memory)

    checks += [function_100000, method_100000, class_100000]
    return run_checks(checks)


def case_nesting(brix, sanitized):
    slow = 10 if sanitized else 1
    bulk = 4 if sanitized else 1
    deep_source = "x = " + "(" * 100000 + "1" + ")" * 100000 + "\n$print$(x)\n"
    deep_blocks = "compare 1 {\n" * 10000 + "x = 1\n" + "}\n" * 10000
    deep_list = "(" * 500000 + ")" * 500000
    deep_object = "C((a " * 100000 + "1" + "))" * 100000
    # At the limit: 1000 levels around about a megabyte of elements. Each
    # level used to hold its own copy of the text inside it.
    payload = " ".join(["12345"] * 170000)
    list_at_limit = "(" * 1000 + payload + ")" * 1000
    object_at_limit = "C((a " * 999 + "C((p \"" + "x" * (1 << 20) + "\"))" + "))" * 999
    read = lambda builtin: f"v = ${builtin}$($_readfile$(\"t.txt\"))\n$print$(\"read\")\n"

    checks = [
        lambda: expect_error("source 100,000 deep", run_brix(brix, deep_source), SOURCE_TOO_DEEP,
                             2 * slow, 100 * MB * bulk),
        lambda: expect_error("compare blocks 10,000 deep", run_brix(brix, deep_blocks), SOURCE_TOO_DEEP,
                             2 * slow, 100 * MB * bulk),
        lambda: expect_error("decodelist 500,000 deep", run_brix(brix, read("decodelist"), {"t.txt": deep_list}),
                             VALUES_TOO_DEEP, 2 * slow, 100 * MB * bulk),
        lambda: expect_error("reconstructclass 100,000 deep",
                             run_brix(brix, read("reconstructclass"), {"t.txt": deep_object}), VALUES_TOO_DEEP,
                             2 * slow, 100 * MB * bulk),
        lambda: expect_output("decodelist 1000 deep around 1 MB",
                              run_brix(brix, read("decodelist"), {"t.txt": list_at_limit}), b"read\n",
                              5 * slow, 100 * MB * bulk),
        lambda: expect_output("reconstructclass 1000 deep around 1 MB",
                              run_brix(brix, read("reconstructclass"), {"t.txt": object_at_limit}), b"read\n",
                              5 * slow, 100 * MB * bulk),
    ]
    return run_checks(checks)


def smallest_address_space(brix):
    """The smallest cap on address space, in KB, under which brix still
    runs a short program (a 1 MB stack limit, as the capped runs use)."""
    low, high = 1024, 512 * 1024
    if run_brix(brix, "$print$(\"up\")\n", address_space_kb=high, stack_kb=1024).stdout[-3:] != b"up\n":
        raise Failure("brix does not start under a 512 MB cap on address space")
    while high - low > 512:
        middle = (low + high) // 2
        run = run_brix(brix, "$print$(\"up\")\n", address_space_kb=middle, stack_kb=1024)
        if run.status == 0 and run.stdout.endswith(b"up\n"):
            high = middle
        else:
            low = middle
    return high


def case_address_space(brix, sanitized):
    if sanitized:
        print("skipped: the sanitizers reserve more address space than any cap here")
        return SKIPPED
    checks = [
        lambda: expect_output("100,000 deep under a 4 GB cap",
                              run_brix(brix, deep_function(100000), address_space_kb=4000000),
                              b"deep 100000\n", 25, RECURSION_MEMORY),
    ]
    # From the cap that fits every stack but the largest down to caps that
    # leave room only for the smaller ones.
    for cap_kb in (4000000, 1000000, 300000, 100000):
        checks.append(lambda cap_kb=cap_kb: expect_error(
            f"runaway under a {cap_kb // 1000} MB cap", run_brix(brix, RUNAWAY_FUNCTION, address_space_kb=cap_kb),
            TOO_DEEP, 30, RECURSION_MEMORY))

    def on_the_process_stack():
        # A few MB above the least brix starts with: no stack of its own
        # fits, so it runs on the process stack (1 MB here).
        cap_kb = smallest_address_space(brix) + 6 * 1024
        for name, program in (("function", RUNAWAY_FUNCTION), ("exec", "t = \"exec t\"\nexec t\n")):
            run = run_brix(brix, program, address_space_kb=cap_kb, stack_kb=1024)
            expect_error(f"runaway {name} on the process stack ({cap_kb // 1024} MB cap)", run, TOO_DEEP, 30,
                         RECURSION_MEMORY)

    checks.append(on_the_process_stack)
    return run_checks(checks)


def reload_program(rounds):
    """Writes a file anew and loads it with "also", `rounds` times."""
    return (f"i = 0\nuntil (i < {rounds}) {{\n"
            "    $_writefile$(\"part.BRIX\" (\"x = {{ y = \" + $str$(i) + \" }}\"))\n"
            "    also \"part\"\n"
            "    i += 1\n}\n$print$(\"loaded\")\n")


def case_reloading(brix, sanitized):
    if sanitized:
        print("skipped: the address sanitizer keeps freed memory aside, so its peak grows anyway")
        return SKIPPED
    # A program that loads a changed file again and again keeps only the
    # newest text: the peak barely grows from 4,000 loads to 20,000. Each
    # old text used to stay, about 1.5 KB a load.
    few = run_brix(brix, reload_program(4000))
    many = run_brix(brix, reload_program(20000))

    def check():
        expect_output("4,000 loads", few, b"loaded\n", 10, 64 * MB)
        expect_output("20,000 loads", many, b"loaded\n", 40, 64 * MB)
        growth = many.peak_bytes - few.peak_bytes
        if growth > 4 * MB:
            raise Failure(f"16,000 more loads of a changed file took {growth // 1024} KB more at the peak")

    return run_checks([check])


CASES = {"recursion": case_recursion, "nesting": case_nesting, "address_space": case_address_space,
         "reloading": case_reloading}


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in CASES:
        sys.exit(f"usage: {sys.argv[0]} BRIX {{{'|'.join(CASES)}}} [--sanitized]")
    brix, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    sanitized = "--sanitized" in sys.argv[3:]
    outcome = CASES[case](brix, sanitized)
    if outcome is SKIPPED:
        sys.exit(SKIPPED)
    sys.exit(0 if outcome else 1)


if __name__ == "__main__":
    main()
