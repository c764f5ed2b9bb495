#!/usr/bin/env python3
"""Tests of run_doc_examples.py: pages it must pass and faults it must find.

Usage: runner_test.py BRIX

Each case is a small Markdown page run through the runner with the real
brix; the case says whether the runner must pass it and, for a fault, a
text its report must hold (the line of the faulty block included).
"""
import os
import subprocess
import sys
import tempfile

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_doc_examples.py")
FENCE = "```"


def page(*blocks):
    """A page of fenced blocks, each given as (kind, text)."""
    return "".join(f"{FENCE}{kind}\n{text}{FENCE}\n\n" for kind, text in blocks)


HELLO = ("brix", '$print$("hi")\n')
SHELL_START = (
    "$ brix\n"
    "tStarting BRIX 3\n"
    "file main.BRIX not found!\n"
    "restoring file with built-in REPL.\n"
    "press enter to exit.\n"
)
SHELL_SECOND = (
    "$ mkdir lib\n"
    "$ brix\n"
    "tStarting BRIX 3\n"
    "reading file...\n"
    "...\n"
    "OK.\n"
    "...\n"
    "saved SLB.\n"
    "OK\n"
)

# (name, page text, runner must pass, text the report must hold)
CASES = [
    ("output that matches", page(HELLO, ("output", "hi\n")), True, "1 passed, 0 failed"),
    ("output that differs", page(HELLO, ("output", "ho\n")), False, "page.md:1: standard output"),
    ("output missing its last line end", page(("brix", '$print$("hi" "nah")\n'), ("output", "hi\n")),
     False, "standard output"),
    ("empty output block", page(("brix", "x = 1\n"), ("output", "")), True, "1 passed"),
    ("program without expectation", page(HELLO), False, "shows no output, screen or error"),
    ("input is read", page(("brix", "$print$($input)\n"), ("input", "typed\n"), ("output", "typed\n")),
     True, "1 passed"),
    ("screen drops colours and overwritten text",
     page(("brix", '$print$("wait" "r")\n$print$((__RED + "stop" + __RESET))\n'), ("screen", "stop\n")),
     True, "1 passed"),
    ("screen that differs", page(HELLO, ("screen", "ho\n")), False, "screen"),
    ("screen wildcard", page(("brix", '$print$("a")\n$print$("b")\n$print$("c")\n'), ("screen", "...\nc\n")),
     True, "1 passed"),
    ("error that matches",
     page(("brix", 'x = ("a" + 1)\n'), ("output", ""), ("error", "brix: error: main.BRIX:1: stoi\n")),
     True, "1 passed"),
    ("error text that differs",
     page(("brix", 'x = ("a" + 1)\n'), ("output", ""), ("error", "stold\n")),
     False, "standard error"),
    ("unexpected error", page(("brix", 'x = ("a" + 1)\n'), ("output", "")), False, "exit status 1, expected 0"),
    ("exit status of the parser error",
     page(("brix", "f = {\n"), ("screen", "parser error, markers over 1, grammatically not valid.1/0/0/0/0/\n"),
          ("error", "exit status 51\n")),
     True, "1 passed"),
    ("file beside the program",
     page(("brix", '$print$($_readfile$("note.txt"))\n'), ("text file=note.txt", "kept\n"), ("output", "kept\n")),
     True, "1 passed"),
    ("pixels and keys",
     page(("brix", '$__initwin$(3 2 "t")\n$__setpixel$(2 1 255 0 0)\n$__winupdate\n$print$($__getkey)\n'),
          ("env", "BRIX_HEADLESS_KEYS=81\n"), ("output", "81\n"),
          ("pixels", "1 frames\nframe 1 pixel 2 1 is 255 0 0\nframe 1 pixel 0 0 is 0 0 0\n")),
     True, "1 passed"),
    ("pixel of the wrong colour",
     page(("brix", '$__initwin$(3 2 "t")\n$__setpixel$(2 1 255 0 0)\n$__winupdate\n'), ("output", ""),
          ("pixels", "frame 1 pixel 2 1 is 0 255 0\n")),
     False, "pixel 2 1 of frame 1 is (255, 0, 0)"),
    ("terminal session", page(("terminal", SHELL_START + SHELL_SECOND + "/home/you/project $ $print$(6)\n6\n"
                                           "/home/you/project $\n")),
     True, "1 passed"),
    ("terminal session that differs", page(("terminal", SHELL_START + SHELL_SECOND + "/home/you/project $ $print$(6)\n7\n"
                                                        "/home/you/project $\n")),
     False, "start 3: screen"),
    ("terminal session of a program", page(("brix", "$print$($input)\n"),
                                           ("terminal", "$ brix\n...\nOK.\n")),
     True, "1 passed"),
    ("misspelt block kind", page(HELLO, ("ouptut", "hi\n")), False, "unknown kind \"ouptut\""),
    ("second output block", page(HELLO, ("output", "hi\n"), ("output", "hi\n")), False, "a second \"output\" block"),
    ("output block without a program", page(("output", "hi\n")), False, "without a program before it"),
    ("link that leads nowhere", page(HELLO, ("output", "hi\n")) + "[gone](gone.md)\n", False,
     "the link gone.md leads nowhere"),
    ("link to a heading that is there", "# Top part\n\n[up](#top-part)\n", True, "0 passed, 0 failed"),
    ("link to a heading that is not there", "# Top part\n\n[up](#bottom)\n", False, "names no heading"),
]

REGISTRY = """
constexpr BuiltinEntry builtinTable[] = {
    {"print", builtinPrint},
    {"input", builtinInput},
};
constexpr std::pair<const char*, const char*> colourTable[] = {
    {"__RED", "\\x1b[31m"},
};
"""
KEYWORD_PROGRAM = "\n".join([
    "list l", "add l 1", "index l 0 e", "where l 1 p", "remove l 0", "compare 0 {", "}",
    "each l {", "}", "until 0 {", "}", "exec \"\"", "also \"none\"", "class K {", "}", "delete e",
    "$print$((__RED + $input))", "end",
]) + "\n"


def run_runner(brix, folder, text, extra=()):
    path = os.path.join(folder, "page.md")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    run = subprocess.run([sys.executable, RUNNER, brix, path, *extra], capture_output=True, text=True,
                         timeout=300)
    return run.returncode, run.stdout + run.stderr


def main():
    brix = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="brix-doc-runner-") as folder:
        for name, text, passes, fragment in CASES:
            status, report = run_runner(brix, folder, text)
            if (status == 0) != passes or fragment not in report:
                failures.append(f"{name}: status {status}, report:\n{report}")
        registry = os.path.join(folder, "registry.cpp")
        with open(registry, "w", encoding="utf-8") as handle:
            handle.write(REGISTRY)
        glance = "## Builtins at a glance\n\n`print` `input` `__RED`\n\n## Examples\n\n"
        whole = glance + page(("brix", KEYWORD_PROGRAM), ("screen", "...\n"))
        status, report = run_runner(brix, folder, whole, ["--registry", registry])
        if status != 0 or "3 builtin names" not in report:
            failures.append(f"every builtin and keyword shown: status {status}, report:\n{report}")
        unlisted = whole.replace("`input` ", "")
        status, report = run_runner(brix, folder, unlisted, ["--registry", registry])
        if status == 0 or "the index at the top does not list input" not in report:
            failures.append(f"a builtin missing from the index: status {status}, report:\n{report}")
        lacking = page(("brix", KEYWORD_PROGRAM.replace("$input", '"x"')), ("screen", "...\n"))
        status, report = run_runner(brix, folder, lacking, ["--registry", registry])
        if status == 0 or "no example calls the builtin input" not in report:
            failures.append(f"a builtin without example: status {status}, report:\n{report}")
        lacking = page(("brix", KEYWORD_PROGRAM.replace("delete e", "e = 0")), ("screen", "...\n"))
        status, report = run_runner(brix, folder, lacking, ["--registry", registry])
        if status == 0 or "no example has a statement \"delete\"" not in report:
            failures.append(f"a keyword without example: status {status}, report:\n{report}")
    for failure in failures:
        print("FAIL:", failure)
    total = len(CASES) + 4
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
