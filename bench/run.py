#!/usr/bin/env python3
"""Runs every workload in bench/workloads through brix, python3, lua5.4 and
tclsh, checks that all print the same result, and prints for each tool the
median CPU time (user + system) over several runs, the largest peak memory
of those runs, the ratio brix/tool and, at the end, the geometric mean of
each tool's ratios. Exits 1 when an output differs or a program fails.

    python3 bench/run.py [--brix PATH] [--python PATH] [--runs N] [workload ...]

The Python peer is Debian's /usr/bin/python3 when it exists (what
`apt-get install python3` gives a user), not whatever Python runs this
script: a version manager's build starts three times slower, and its shim
on PATH ten times. The table's first lines name every peer's version.

A workload measures a peer only when the peer spends at least MIN_CPU
seconds on it and its start-up is under a tenth of that; a cell that misses
either is marked with "?" and listed under the table.

CPU time rather than wall time, because this machine is shared: waiting for
a core is not the interpreter's cost. Peak memory comes from GNU time
(/usr/bin/time, package "time"): the ru_maxrss that os.wait4 reports for a
child started from this script never falls below this script's own resident
size, since the kernel carries the high-water mark across exec.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
OTHERS = [("python3", "main.py"), ("lua5.4", "main.lua"), ("tclsh", "main.tcl")]
DEBIAN_PYTHON = "/usr/bin/python3"
MIN_CPU = 0.3
# Workloads that measure start-up itself: exempt from the size rule.
STARTUP_WORKLOADS = {"startup"}
# How each peer states its version, and the empty program whose run is its start-up.
VERSION_PROGRAMS = {
    "python3": ("main.py", "import sys; print('Python ' + sys.version.split()[0])"),
    "lua5.4": ("main.lua", "print(_VERSION .. ' (' .. (jit and jit.version or 'PUC-Rio') .. ')')"),
    "tclsh": ("main.tcl", "puts \"Tcl [info patchlevel]\""),
}


def interpreter(tool, python):
    if tool == "python3":
        return python
    return shutil.which(tool)


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_once(command, folder):
    """Runs command once in folder: (exit code, stdout, stderr, CPU seconds, peak MB or None)."""
    with tempfile.NamedTemporaryFile(mode="r") as peak_file:
        if GNU_TIME:
            command = [GNU_TIME, "-f", "%M", "-o", peak_file.name] + command
        before = cpu_of_children()
        done = subprocess.run(command, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL)
        cpu = cpu_of_children() - before
        # GNU time writes "Command exited with non-zero status N" before the
        # number when the program fails, so the number is the last line.
        lines = peak_file.read().split()
        peak = int(lines[-1]) / 1024.0 if GNU_TIME and lines else None
    return done.returncode, done.stdout, done.stderr, cpu, peak


def measure(name, command, folder, runs):
    """Runs command several times: (median CPU s, largest peak MB, output), output None on failure."""
    times, peaks, output = [], [], None
    for _ in range(runs):
        code, out, err, cpu, peak = run_once(command, folder)
        if code != 0:
            sys.stderr.write(f"{name}: {os.path.basename(command[0])} exited with {code}:\n"
                             f"{err.decode(errors='replace')}\n")
            return None, None, None
        times.append(cpu)
        if peak is not None:
            peaks.append(peak)
        output = out
    return statistics.median(times), (max(peaks) if peaks else None), output


def program_output(raw, is_brix):
    # brix prints its start-up lines up to "OK." before the program's own output.
    if is_brix:
        marker = b"\nOK.\n"
        at = raw.find(marker)
        raw = raw[at + len(marker):] if at >= 0 else raw
    return raw.strip()


def cells(seconds, peak, ratio=None, mark=" "):
    text = f"{seconds:>10.3f}" + (f"{peak:>7.1f}" if peak is not None else f"{'-':>7}")
    return text if ratio is None else text + f"{ratio:>6.2f}{mark}"


def peer_facts(tool, path, runs):
    """(version text, start-up CPU seconds) of a peer, from a program that prints its version."""
    file, program = VERSION_PROGRAMS[tool]
    with tempfile.TemporaryDirectory(prefix="brix-bench-") as folder:
        with open(os.path.join(folder, file), "w") as out:
            out.write(program + "\n")
        seconds, _, output = measure(tool, [path, file], folder, runs)
    version = output.decode(errors="replace").strip() if output is not None else "?"
    return version, (seconds or 0.0)


def brix_version(brix):
    try:
        done = subprocess.run(["git", "-C", HERE, "describe", "--always", "--dirty"],
                              capture_output=True, text=True)
        commit = done.stdout.strip() or "?"
    except OSError:
        commit = "?"
    return f"brix at {commit} ({brix})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--brix", default=os.path.join(HERE, "..", "build", "release", "src", "start", "brix"))
    parser.add_argument("--python", default=DEBIAN_PYTHON if os.access(DEBIAN_PYTHON, os.X_OK)
                        else sys.executable,
                        help="the Python peer (default: Debian's /usr/bin/python3 when it exists)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("workloads", nargs="*")
    args = parser.parse_args()
    brix = os.path.abspath(args.brix)
    names = args.workloads or sorted(os.listdir(os.path.join(HERE, "workloads")))
    others = [(tool, interpreter(tool, args.python), file) for tool, file in OTHERS
              if interpreter(tool, args.python)]
    for tool, _ in OTHERS:
        if not interpreter(tool, args.python):
            print(f"({tool} not found: left out)")
    print(brix_version(brix))
    startup = {}
    for tool, path, _ in others:
        version, startup[tool] = peer_facts(tool, path, args.runs)
        print(f"{tool}: {version} ({path}), start-up {startup[tool] * 1000:.0f} ms CPU")
    undersized = []

    header = f"{'workload':<10}{'brix s':>10}{'MB':>7}"
    for tool, _, _ in others:
        header += f"{tool + ' s':>10}{'MB':>7}{'ratio':>7}"
    print(header)
    ratios = {tool: [] for tool, _, _ in others}
    failed = False
    for name in names:
        source = os.path.join(HERE, "workloads", name)
        with tempfile.TemporaryDirectory(prefix="brix-bench-") as folder:
            for entry in os.listdir(source):
                shutil.copy(os.path.join(source, entry), folder)
            brix_time, brix_peak, brix_out = measure(name, [brix], folder, args.runs)
            if brix_out is None:
                print(f"{name:<10}{'FAILED':>10}", flush=True)
                failed = True
                continue
            expected = program_output(brix_out, True)
            line = f"{name:<10}" + cells(brix_time, brix_peak)
            for tool, path, file in others:
                if not os.path.exists(os.path.join(folder, file)):
                    line += f"{'-':>10}{'-':>7}{'-':>7}"
                    continue
                other_time, other_peak, other_out = measure(name, [path, file], folder, args.runs)
                if other_out is None or program_output(other_out, False) != expected:
                    if other_out is not None:
                        sys.stderr.write(f"{name}: brix printed {expected[:200]!r}, "
                                         f"{tool} printed {program_output(other_out, False)[:200]!r}\n")
                    line += f"{'DIFFERS' if other_out is not None else 'FAILED':>10}{'':>7}{'':>7}"
                    failed = True
                    continue
                ratio = brix_time / max(other_time, 1e-6)
                ratios[tool].append(ratio)
                mark = " "
                if name not in STARTUP_WORKLOADS and (
                        other_time < MIN_CPU or startup[tool] > other_time / 10):
                    mark = "?"
                    undersized.append(f"{name}: {tool} took {other_time:.3f} s "
                                      f"(start-up {startup[tool]:.3f} s)")
                line += cells(other_time, other_peak, ratio, mark)
            print(line, flush=True)
    for tool, values in ratios.items():
        if values:
            print(f"geometric mean brix/{tool}: {statistics.geometric_mean(values):.2f}")
    if undersized:
        print(f"? too small to measure the peer (under {MIN_CPU} s, or start-up over a tenth):")
        for entry in undersized:
            print("  " + entry)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
