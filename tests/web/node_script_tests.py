#!/usr/bin/env python3
"""Runs the script tests and the example tests through the WebAssembly brix
under Node (tests/web/brix-node), exactly as ctest runs them through the
native brix, two at a time, and lists the ones that fail.

    node_script_tests.py [BRIX_NODE_JS] [--only examples]

Tests that a browser cannot pass by their nature are skipped: see SKIPPED.
"""
import concurrent.futures
import os
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WRAPPER = os.path.join(ROOT, "tests", "web", "brix-node")

# What the WebAssembly build cannot give as the native one does, by name:
SKIPPED = {
    # Recursion is limited by the JavaScript engine's stack, a few hundred
    # BRIX calls deep (see the README's "brix in the browser").
    "script/calls/recursion_100000_deep": "deeper than the browser's stack",
    "script/errors/recursion_10000000_deep_fails": "deeper than the browser's stack (reported as such)",
    "script/errors/print_of_list_nested_too_deep": "deeper than the browser's stack (reported as such)",
    # The C library's texts for file-system errors: musl and libc++ word and
    # quote them differently from glibc and libstdc++.
    "script/errors/also_of_name_too_long_fails": "\"Filename too long\"",
    "script/errors/exists_of_name_too_long_fails": "\"Filename too long\"",
    "script/files/writefile_to_full_device_fails": "the path is quoted",
    "script/files/writebinfile_to_full_device_fails": "the path is quoted",
}


def cases(only_examples):
    for name in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        program = os.path.join(ROOT, "examples", name, "main.BRIX")
        if os.path.exists(program):
            yield "example/" + name, [program, os.path.join(ROOT, "tests", "examples", name)]
    if only_examples:
        return
    scripts = os.path.join(ROOT, "tests", "scripts")
    for area in sorted(os.listdir(scripts)):
        folder = os.path.join(scripts, area)
        if not os.path.isdir(folder):
            continue
        for entry in sorted(os.listdir(folder)):
            if entry.endswith(".BRIX"):
                yield f"script/{area}/{entry[:-5]}", [os.path.join(folder, entry)]


def run(case):
    name, arguments = case
    result = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "run_script_test.py"), WRAPPER] + arguments,
                            capture_output=True, text=True, errors="replace")
    return name, result.returncode, result.stdout + result.stderr


def main():
    arguments = sys.argv[1:]
    only_examples = "--only-examples" in arguments
    arguments = [a for a in arguments if a != "--only-examples"]
    if arguments:
        os.environ["BRIX_NODE_JS"] = os.path.abspath(arguments[0])
    todo = [case for case in cases(only_examples) if case[0] not in SKIPPED]
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for name, status, output in pool.map(run, todo):
            if status != 0:
                failed.append(name)
                print(f"FAIL {name}\n{output[:2000]}", flush=True)
    print(f"{len(todo) - len(failed)} of {len(todo)} passed under Node ({len(SKIPPED)} skipped)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
