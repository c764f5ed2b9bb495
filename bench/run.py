#!/usr/bin/env python3
"""Runs every workload in bench/workloads through brix and the other
interpreters found on this machine, checks that all print the same result,
and prints the median times, the ratios to brix and each run's peak memory.

    python3 bench/run.py [--brix PATH] [--runs N] [workload ...]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OTHERS = [("python3", "main.py"), ("lua5.4", "main.lua"), ("tclsh", "main.tcl")]


def measure(command, folder, runs):
    times, peaks, output = [], [], None
    for _ in range(runs):
        start = time.perf_counter()
        process = subprocess.Popen(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL)
        out = process.stdout.read()
        process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        times.append(time.perf_counter() - start)
        peaks.append(usage.ru_maxrss / 1024.0)
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError(f"{command[0]} failed in {folder}")
        output = out
    return statistics.median(times), max(peaks), output


def program_output(raw, is_brix):
    if is_brix:
        marker = b"\nOK.\n"
        at = raw.find(marker)
        raw = raw[at + len(marker):] if at >= 0 else raw
    return raw.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--brix", default=os.path.join(HERE, "..", "build", "release", "src", "start", "brix"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("workloads", nargs="*")
    args = parser.parse_args()
    brix = os.path.abspath(args.brix)
    names = args.workloads or sorted(os.listdir(os.path.join(HERE, "workloads")))
    others = [(tool, file) for tool, file in OTHERS if shutil.which(tool)]

    header = f"{'workload':<12}{'brix s':>9}{'MB':>7}"
    for tool, _ in others:
        header += f"{tool + ' s':>12}{'MB':>7}{'ratio':>7}"
    print(header)
    ratios = {tool: [] for tool, _ in others}
    failed = False
    for name in names:
        source = os.path.join(HERE, "workloads", name)
        with tempfile.TemporaryDirectory(prefix="brix-bench-") as folder:
            for entry in os.listdir(source):
                shutil.copy(os.path.join(source, entry), folder)
            brix_time, brix_peak, brix_out = measure([brix], folder, args.runs)
            expected = program_output(brix_out, True)
            line = f"{name:<12}{brix_time:>9.3f}{brix_peak:>7.1f}"
            for tool, file in others:
                if not os.path.exists(os.path.join(folder, file)):
                    line += f"{'-':>12}{'-':>7}{'-':>7}"
                    continue
                other_time, other_peak, other_out = measure([tool, file], folder, args.runs)
                if program_output(other_out, False) != expected:
                    line += f"{'DIFFERS':>12}{'':>7}{'':>7}"
                    failed = True
                    continue
                ratio = brix_time / other_time
                ratios[tool].append(ratio)
                line += f"{other_time:>12.3f}{other_peak:>7.1f}{ratio:>7.2f}"
            print(line, flush=True)
    for tool, values in ratios.items():
        if values:
            print(f"geometric mean brix/{tool}: {statistics.geometric_mean(values):.2f}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
