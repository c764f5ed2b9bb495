#!/usr/bin/env python3
"""Runs every example of the user guide through the real brix.

Usage: run_doc_examples.py BRIX DOC.md [DOC.md ...] [--registry REGISTRY.cpp]

An example is a fenced block whose info string begins with "brix": a whole
program. The blocks after it, up to the next "brix" block or heading, belong
to it (prose may stand between them):

  ```input            standard input
  ```output           standard output after the start-up lines ("t",
                      "Starting BRIX 3" and the loading report of
                      main.BRIX), byte for byte; the block's lines each end
                      with a line feed, an empty block is no output at all
  ```screen           the same output as a terminal shows it: colour and
                      cursor codes and the bell are not shown, a carriage
                      return goes back to the start of the line, blanks at
                      line ends do not count, and a line "..." stands for
                      any number of lines
  ```error            a line "exit status N" (default 1) and text that
                      standard error must contain, line by line
  ```env              lines NAME=VALUE added to the environment
  ```pixels           lines "frame N pixel X Y is R G B" about the window's
                      frames, and "N frames" for how many were shown
  ```KIND file=NAME   a file NAME put beside main.BRIX before the run
  ```terminal         a terminal session (below) in the program's folder

Without an "error" block the run must end with status 0 and write nothing
on standard error. Every program runs in a fresh temporary folder with the
window kept in memory (BRIX_WINDOW=headless), its frames saved outside that
folder.

A "terminal" block shows a session as a terminal shows it; with no program
before it in its section, it starts in an empty folder. "$ brix" starts
brix there, "$ mkdir NAME", "$ rm [-r] NAME" and "$ echo TEXT > NAME"
change the folder as a shell would, and the other lines are what the screen
shows. Text after a prompt (the shell's "/home/you/project $", "press enter
to exit.", "y/n") is what the user typed; nothing typed after the last
prompt of a start is the end of input, and what brix writes after it is not
shown. The folder's real path reads as /home/you/project, and a line "..."
stands for any number of lines.

With --registry, every builtin registered in that file must be called in an
example of the first DOC (the reference), and so must every keyword.

Blocks of other kinds are shown, not run: "sh", "text" and blocks without
a kind; any other kind is reported, so that a misspelt "ouptut" cannot
pass unnoticed.

Relative links in the documents must lead to existing files, and their
anchors to headings there.

Failures name the file and line of the example. The last line counts the
examples: "N passed, N failed".
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from run_script_test import startup_lines  # noqa: E402

ATTACHED_KINDS = ("input", "output", "screen", "error", "env", "pixels")
# Blocks of these kinds are shown to the reader and not run: shell commands,
# plain text, and blocks without a kind.
SHOWN_KINDS = ("", "sh", "text")
KEYWORDS = ("compare", "each", "until", "end", "add", "remove", "list", "where",
            "index", "exec", "also", "class", "delete")
DISPLAY_FOLDER = "/home/you/project"
PROMPTS = re.compile(r"^" + re.escape(DISPLAY_FOLDER) + r"(?: !stdlib)? \$|press enter to exit\.|y/n")
WINDOW_VARIABLES = ("BRIX_WINDOW", "BRIX_HEADLESS_KEYS", "BRIX_HEADLESS_KEYS_FILE", "BRIX_HEADLESS_FRAMES")
TIMEOUT = 120


class Block:
    def __init__(self, kind, attributes, lines, line):
        self.kind = kind
        self.attributes = attributes
        self.lines = lines
        self.line = line  # the line number of the opening fence

    def text(self):
        """The block's lines, each ended by a line feed."""
        return "".join(line + "\n" for line in self.lines)


class Example:
    def __init__(self, program):
        self.program = program
        self.attached = {}
        self.files = []


def read_blocks(path):
    """Every fenced block of a Markdown file, with the words of its info string.

    A heading outside the blocks is given as a block of kind "#".
    """
    blocks = []
    lines = open(path, encoding="utf-8").read().split("\n")
    number = 0
    while number < len(lines):
        match = re.match(r"^(`{3,})(.*)$", lines[number])
        if not match:
            if lines[number].startswith("#"):
                blocks.append(Block("#", {}, [lines[number]], number + 1))
            number += 1
            continue
        fence, words = match.group(1), match.group(2).split()
        start = number
        body = []
        number += 1
        while number < len(lines) and not re.match(r"^" + fence + r"`*\s*$", lines[number]):
            body.append(lines[number])
            number += 1
        if number >= len(lines):
            raise SystemExit(f"{path}:{start + 1}: the block is never closed")
        number += 1
        kind = words[0] if words else ""
        attributes = dict(word.split("=", 1) for word in words[1:] if "=" in word)
        blocks.append(Block(kind, attributes, body, start + 1))
    return blocks


def collect(path, blocks, problems):
    """The examples and the terminal sessions of their own of one file, in order."""
    examples, sessions = [], []
    current = None
    for block in blocks:
        where = f"{path}:{block.line}"
        if block.kind == "#":
            current = None
        elif block.kind == "brix" and "file" not in block.attributes:
            current = Example(block)
            examples.append(current)
        elif block.kind == "terminal" and current is None:
            sessions.append(block)
        elif "file" in block.attributes:
            if current is None:
                problems.append(f"{where}: a file block without a program before it")
            else:
                current.files.append(block)
        elif block.kind in ATTACHED_KINDS + ("terminal",):
            if current is None:
                problems.append(f"{where}: a \"{block.kind}\" block without a program before it")
            elif block.kind in current.attached:
                problems.append(f"{where}: a second \"{block.kind}\" block for the program of line "
                                f"{current.program.line}")
            else:
                current.attached[block.kind] = block
        elif block.kind not in SHOWN_KINDS:
            problems.append(f"{where}: a block of the unknown kind \"{block.kind}\"")
    for example in examples:
        if not any(kind in example.attached for kind in ("output", "screen", "error", "terminal")):
            problems.append(f"{path}:{example.program.line}: the program shows no output, screen or error")
    return examples, sessions


def screen_lines(text):
    """What a terminal shows of the text, line by line, without blanks at line ends."""
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text).replace("\x07", "")
    shown = []
    for line in text.split("\n"):
        row = []
        column = 0
        for character in line:
            if character == "\r":
                column = 0
                continue
            if column < len(row):
                row[column] = character
            else:
                row.append(character)
            column += 1
        shown.append("".join(row).rstrip())
    while shown and shown[-1] == "":
        shown.pop()
    return shown


def lines_match(expected, got, open_end=False):
    """Whether the lines agree, a line "..." in expected standing for any lines.

    With open_end the last expected line need only begin the last line got:
    what a program writes after its input has ended is not shown.
    """
    if open_end and expected and got and got[-1].startswith(expected[-1]):
        got = got[:-1] + [expected[-1]]
    known = {}

    def match(e, g):
        if (e, g) in known:
            return known[(e, g)]
        if e == len(expected):
            result = g == len(got)
        elif expected[e] == "...":
            result = any(match(e + 1, later) for later in range(g, len(got) + 1))
        else:
            result = g < len(got) and expected[e] == got[g] and match(e + 1, g + 1)
        known[(e, g)] = result
        return result

    return match(0, 0)


def show_difference(label, expected, got):
    return f"{label}\n  expected: {expected!r}\n  got:      {got!r}"


def environment(extra, frames):
    settings = {name: value for name, value in os.environ.items() if name not in WINDOW_VARIABLES}
    settings["BRIX_WINDOW"] = "headless"
    settings["BRIX_HEADLESS_FRAMES"] = frames
    settings.update(extra)
    return settings


def read_ppm(path):
    """Width, height and the rows of (red, green, blue) of a binary PPM file."""
    data = open(path, "rb").read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    position += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position:]
    return width, height, [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]


def check_pixels(block, frames, failures):
    shown = sorted(name for name in os.listdir(frames) if name.endswith(".ppm")) if os.path.isdir(frames) else []
    for offset, line in enumerate(block.lines):
        where = f"line {block.line + 1 + offset}"
        if not line.strip():
            continue
        count = re.fullmatch(r"\s*(\d+) frames?\s*", line)
        pixel = re.fullmatch(r"\s*frame (\d+) pixel (\d+) (\d+) is (\d+) (\d+) (\d+)\s*", line)
        if count:
            if len(shown) != int(count.group(1)):
                failures.append(f"{where}: {len(shown)} frames were shown, not {count.group(1)}")
        elif pixel:
            frame, x, y = int(pixel.group(1)), int(pixel.group(2)), int(pixel.group(3))
            colour = tuple(int(pixel.group(n)) for n in (4, 5, 6))
            name = f"frame-{frame:04d}.ppm"
            if name not in shown:
                failures.append(f"{where}: there is no frame {frame}")
                continue
            width, height, rows = read_ppm(os.path.join(frames, name))
            if not (x < width and y < height):
                failures.append(f"{where}: pixel {x} {y} is outside the {width} x {height} window")
            elif rows[y][x] != colour:
                failures.append(f"{where}: pixel {x} {y} of frame {frame} is {rows[y][x]}, not {colour}")
        else:
            failures.append(f"{where}: not a pixel line: {line!r}")


def example_files(example):
    """The files of an example's folder: main.BRIX and its file blocks."""
    files = {block.attributes["file"]: block.text().encode("utf-8") for block in example.files}
    files["main.BRIX"] = example.program.text().encode("utf-8")
    return files


def fill_folder(folder, files):
    os.mkdir(folder)
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as handle:
            handle.write(content)


def run_example(brix, example):
    """The failures of one example (an empty list when it does what the guide says)."""
    attached = example.attached
    failures = []
    if "terminal" in attached:
        failures += run_session(brix, attached["terminal"], example_files(example))
        if not any(kind in attached for kind in ("output", "screen", "error", "pixels")):
            return failures
    source = example.program.text().encode("utf-8")
    with tempfile.TemporaryDirectory(prefix="brix-doc-") as scratch:
        folder = os.path.join(scratch, "project")
        frames = os.path.join(scratch, "frames")
        fill_folder(folder, example_files(example))
        extra = {}
        if "env" in attached:
            for line in attached["env"].lines:
                if line.strip():
                    name, value = line.strip().split("=", 1)
                    extra[name] = value
        stdin = attached["input"].text().encode("utf-8") if "input" in attached else b""
        try:
            run = subprocess.run([brix], cwd=folder, input=stdin, capture_output=True,
                                 env=environment(extra, frames), timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return [f"brix did not finish within {TIMEOUT} seconds"]
        prefix = startup_lines(source)
        output = run.stdout[len(prefix):] if run.stdout.startswith(prefix) else None
        if output is None:
            failures.append(show_difference("the start-up lines differ", prefix, run.stdout[:len(prefix)]))
            output = run.stdout
        expected_status = 0
        if "error" in attached:
            expected_status = 1
            for line in attached["error"].lines:
                status = re.fullmatch(r"\s*exit status (\d+)\s*", line)
                if status:
                    expected_status = int(status.group(1))
                elif line.strip() and line.strip().encode("utf-8") not in run.stderr:
                    failures.append(show_difference("standard error", line.strip(),
                                                    run.stderr.decode("utf-8", "replace")))
        elif run.stderr:
            failures.append(f"unexpected standard error: {run.stderr.decode('utf-8', 'replace')!r}")
        if run.returncode != expected_status:
            failures.append(f"exit status {run.returncode}, expected {expected_status}")
        if "output" in attached:
            expected = attached["output"].text().encode("utf-8")
            if output != expected:
                failures.append(show_difference("standard output", expected.decode("utf-8", "replace"),
                                                output.decode("utf-8", "replace")))
        if "screen" in attached:
            expected = screen_lines(attached["screen"].text())
            got = screen_lines(output.decode("utf-8", "replace"))
            if not lines_match(expected, got):
                failures.append(show_difference("screen", "\n".join(expected), "\n".join(got)))
        if "pixels" in attached:
            check_pixels(attached["pixels"], frames, failures)
    return failures


def session_runs(block):
    """The steps of a terminal block: ["brix", typed lines, expected screen text] or a file command."""
    steps = []
    for line in block.lines:
        if line.startswith("$ "):
            command = shlex.split(line[2:])
            if command == ["brix"]:
                steps.append(["brix", [], ""])
            elif len(command) == 2 and command[0] == "mkdir":
                steps.append(["mkdir", command[1]])
            elif len(command) in (2, 3) and command[0] == "rm" and command[1:-1] in ([], ["-r"]):
                steps.append(["rm", command[-1]])
            elif len(command) >= 3 and command[0] == "echo" and command[-2] == ">":
                steps.append(["echo", command[-1], " ".join(command[1:-2]) + "\n"])
            else:
                raise ValueError(f"unknown command {line!r}")
            continue
        if not steps or steps[-1][0] != "brix":
            raise ValueError(f"screen text before \"$ brix\": {line!r}")
        prompt = PROMPTS.search(line)
        if prompt:
            typed = line[prompt.end():]
            steps[-1][1].append(typed[1:] if typed.startswith(" ") else typed)
            steps[-1][2] += line[:prompt.end()] + " "
        else:
            steps[-1][2] += line + "\n"
    return steps


def run_session(brix, block, files):
    """The failures of a terminal session in a folder that starts with the files."""
    failures = []
    try:
        steps = session_runs(block)
    except ValueError as problem:
        return [str(problem)]
    with tempfile.TemporaryDirectory(prefix="brix-doc-") as scratch:
        folder = os.path.join(scratch, "project")
        fill_folder(folder, files)
        real = os.path.realpath(folder)
        for number, step in enumerate(steps, 1):
            if step[0] == "mkdir":
                os.mkdir(os.path.join(folder, step[1]))
                continue
            if step[0] == "rm":
                target = os.path.join(folder, step[1])
                shutil.rmtree(target) if os.path.isdir(target) else os.remove(target)
                continue
            if step[0] == "echo":
                with open(os.path.join(folder, step[1]), "w", encoding="utf-8") as handle:
                    handle.write(step[2])
                continue
            typed, expected = step[1], step[2]
            stdin = "".join(text + "\n" for text in typed)
            ended = bool(typed) and typed[-1] == ""
            if ended:
                stdin = stdin[:-1]  # nothing typed at the last prompt: the end of input
            try:
                run = subprocess.run([brix], cwd=folder, input=stdin.encode("utf-8"), capture_output=True,
                                     env=environment({}, os.path.join(scratch, "frames")), timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                return [f"start {number}: brix did not finish within {TIMEOUT} seconds"]
            shown = run.stdout.decode("utf-8", "replace").replace(real, DISPLAY_FOLDER)
            if run.returncode != 0 or run.stderr:
                failures.append(f"start {number}: exit status {run.returncode}, standard error "
                                f"{run.stderr.decode('utf-8', 'replace')!r}")
            if not lines_match(screen_lines(expected), screen_lines(shown), open_end=ended):
                failures.append(show_difference(f"start {number}: screen", "\n".join(screen_lines(expected)),
                                                "\n".join(screen_lines(shown))))
    return failures


def registry_names(path):
    """The builtins and the colour constants that the registry file registers."""
    text = open(path, encoding="utf-8").read()
    builtins = re.findall(r'\{"([^"]+)",\s*[A-Za-z:]', text)
    colours = re.findall(r'\{"([^"]+)",\s*"', text)
    return builtins, colours


def check_completeness(path, examples, registry, problems):
    programs = "\n".join(example.program.text() for example in examples)
    builtins, colours = registry_names(registry)
    if not builtins or not colours:
        problems.append(f"{registry}: no builtins found; has the registry's table changed its form?")
    for name in builtins:
        if not re.search(r"\$" + re.escape(name) + r"(?![A-Za-z0-9_])", programs):
            problems.append(f"{path}: no example calls the builtin {name}")
    for name in colours:
        if not re.search(r"(?<![A-Za-z0-9_$])" + re.escape(name) + r"(?![A-Za-z0-9_])", programs):
            problems.append(f"{path}: no example uses {name}")
    for keyword in KEYWORDS:
        if not re.search(r"^\s*" + keyword + r"(?: |$)", programs, re.MULTILINE):
            problems.append(f"{path}: no example has a statement \"{keyword}\"")
    glance = glance_section(path)
    for name in builtins + colours:
        if not re.search(r"`" + re.escape(name) + r"[`\s]", glance):
            problems.append(f"{path}: the index at the top does not list {name}")
    return len(builtins) + len(colours)


def glance_section(path):
    """The one-page index of every builtin that opens the reference."""
    text = open(path, encoding="utf-8").read()
    match = re.search(r"^## Builtins at a glance\n(.*?)^## ", text, re.MULTILINE | re.DOTALL)
    return match.group(1) if match else ""


def anchors(path):
    """The anchors that a Markdown viewer gives the headings of a file."""
    found = set()
    for block in read_blocks(path):
        if block.kind != "#":
            continue
        title = block.lines[0].lstrip("#").strip().lower()
        slug = re.sub(r"[^\w\- ]", "", title).replace(" ", "-")
        number, unique = 0, slug
        while unique in found:
            number += 1
            unique = f"{slug}-{number}"
        found.add(unique)
    return found


def check_links(path, problems):
    """Relative links must lead to a file, and an anchor to a heading there."""
    text = open(path, encoding="utf-8").read()
    for match in re.finditer(r"\]\(([^)\s]+)\)", text):
        target, _, anchor = match.group(1).partition("#")
        if re.match(r"^[a-z]+:", target):
            continue
        full = os.path.join(os.path.dirname(path), target) if target else path
        line = text.count("\n", 0, match.start()) + 1
        if not os.path.exists(full):
            problems.append(f"{path}:{line}: the link {match.group(1)} leads nowhere")
        elif anchor and full.endswith(".md") and anchor not in anchors(full):
            problems.append(f"{path}:{line}: the link {match.group(1)} names no heading")


def main():
    arguments = sys.argv[1:]
    registry = None
    if "--registry" in arguments:
        position = arguments.index("--registry")
        registry = arguments[position + 1]
        del arguments[position:position + 2]
    if len(arguments) < 2:
        print(__doc__)
        return 2
    brix, documents = os.path.abspath(arguments[0]), arguments[1:]
    problems = []
    passed = failed = 0
    for number, path in enumerate(documents):
        check_links(path, problems)
        examples, sessions = collect(path, read_blocks(path), problems)
        if registry and number == 0:
            names = check_completeness(path, examples, registry, problems)
            print(f"{path}: {names} builtin names and {len(KEYWORDS)} keywords to show")
        results = [(example.program.line, run_example(brix, example)) for example in examples]
        results += [(session.line, run_session(brix, session, {})) for session in sessions]
        for line, failures in results:
            if failures:
                failed += 1
                problems.extend(f"{path}:{line}: {failure}" for failure in failures)
            else:
                passed += 1
    for problem in problems:
        print("FAIL:", problem)
    print(f"{passed} passed, {failed} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
