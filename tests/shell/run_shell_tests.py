#!/usr/bin/env python3
"""End-to-end tests of the built-in shell that one script test cannot express.

    run_shell_tests.py BRIX CASE

Each case runs the real brix, several times where it needs to, in a fresh
temporary folder:

  restore_then_shell   an empty folder: the first start writes the shell to
                       main.BRIX and asks for enter; the next starts run that
                       shell (restore dialogue, red marker, then a lib folder
                       and its snapshot), with the real working directory in
                       the prompt.
  snapshot_round_trip  a lib of several files: SLB.BUF holds their names in
                       directory order and their base64 texts; after lib is
                       removed, answering "y" rebuilds it file for file.
  terminal             the shell in a real terminal (tmux): the prompt, a typed
                       line's output, and $getchar reading a key without Enter,
                       a cursor key as its two codes. Skipped (status 77) when
                       tmux is missing.
  command_line         brix --help, --version, --warn and brix FILE, and the
                       usage errors, none of which writes main.BRIX.
  signals              output kept on a signal that ends brix: into a file,
                       into a pipe that was full when the signal came, and
                       on a pseudo-terminal; the exit status names the
                       signal, and the terminal's mode is put back.
  forgiving            the shell in tmux, built in and edited: an error in a
                       typed line is reported and the names bound before it
                       stay; a function typed over three lines; Ctrl-C on a
                       continuation line; Ctrl-D ends with status 0 on a
                       fresh line. `input` itself is unchanged.
  line_editing         editing at the shell's prompt in tmux: an answer typed
                       after the restore question, a line recalled with Up and
                       changed, UTF-8 text, a line longer than the terminal is
                       wide; the coloured prompt stays as it was. Skipped
                       (status 77) when tmux is missing.

The expected shell text is built from src/start/shell.BRIX and credits.BRIX
the way the build embeds them.
"""
import base64
import fcntl
import os
import pty
import select
import signal
import termios
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2] / "src" / "start"
SKIPPED = 77

BANNER = (b"BRIX 3 interactive shell: every line you type is run as BRIX when you press enter.\n"
          b"Names you bind stay for the next lines; range, varexists, savelib and extractlib are ready to use.\n"
          b"This shell is the file main.BRIX and may be edited; the end of input (Ctrl-D) leaves it.\n")
RED_MARKER = b"\x1b[31m !stdlib\x1b[0m"
MISSING = b"lib folder is missing! Standard library unavailable.\n\x07"
QUESTION = b"Do you want to reconstruct the lib folder from a snapshot? y/n "
SAVED = b"saving SLB...\rsaved SLB.     \n"


class Failure(Exception):
    pass


def check(condition: bool, message: str) -> None:
    if not condition:
        raise Failure(message)


def expected_shell() -> bytes:
    credits = (SOURCE / "credits.BRIX").read_bytes()
    shell = (SOURCE / "shell.BRIX").read_bytes()
    return shell.replace(b"@CREDITS_BASE64@", base64.b64encode(credits), 1)


def loading_report(source: bytes) -> bytes:
    """What `also "main"` writes before it runs main.BRIX."""
    lines = source.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return b"reading file...\n" + b"".join(b"line %d\r" % number for number in range(len(lines))) + b"\nOK.\n"


def read_file_text(data: bytes) -> bytes:
    """What _readfile gives for a file: its bytes less one final line feed."""
    return data[:-1] if data.endswith(b"\n") else data


def brix_run(brix: str, folder: str, stdin: bytes) -> subprocess.CompletedProcess:
    run = subprocess.run([brix], cwd=folder, input=stdin, capture_output=True, timeout=120)
    check(b"runtime error" not in run.stderr and b"Sanitizer" not in run.stderr,
          "sanitizer report:\n" + run.stderr.decode(errors="replace"))
    return run


def check_output(run: subprocess.CompletedProcess, expected: bytes, what: str) -> None:
    check(run.returncode == 0, f"{what}: exit status {run.returncode}, stderr {run.stderr!r}")
    check(run.stdout == expected, f"{what}: standard output\n  got:      {run.stdout!r}\n  expected: {expected!r}")


def prompt(folder: str, marker: bytes = b"") -> bytes:
    return os.path.realpath(folder).encode() + marker + b" $ "


def case_restore_then_shell(brix: str, folder: str) -> None:
    shell = expected_shell()
    start = b"tStarting BRIX 3\n"

    run = brix_run(brix, folder, b"\n")
    check_output(run, start + b"file main.BRIX not found!\nrestoring file with built-in REPL.\npress enter to exit. ",
                 "first start")
    check(Path(folder, "main.BRIX").read_bytes() == shell, "main.BRIX does not hold the built-in shell")
    check(sorted(os.listdir(folder)) == ["main.BRIX"], f"first start left {os.listdir(folder)}")

    # No lib and no snapshot: the dialogue, then the red marker in every prompt.
    run = brix_run(brix, folder, b"n\n$print$((6 * 7))\n")
    red = prompt(folder, RED_MARKER)
    check_output(run, start + loading_report(shell) + BANNER + MISSING + QUESTION + b"OK\n" + red + b"42\n" + red + red,
                 "second start")

    # With a lib folder the shell snapshots it and the marker is gone.
    os.mkdir(os.path.join(folder, "lib"))
    run = brix_run(brix, folder, b"")
    plain = prompt(folder)
    check_output(run, start + loading_report(shell) + BANNER + SAVED + b"OK\n" + plain + plain, "third start")
    check(Path(folder, "SLB.BUF").read_bytes() == b"(() ())", "SLB.BUF of an empty lib is not (() ())")


def case_snapshot_round_trip(brix: str, folder: str) -> None:
    files = {
        "greet.BRIX": b'$print$("hello from lib")\n',
        "two lines.txt": b"line one\nline two",
        "trailing.txt": b"ends in a line feed\n\n",
        "empty": b"",
        "bytes.dat": b"\x00\x01 binary \xff\xfe\r",
        "gr\u00fc\u00dfe.txt": "gr\u00fc\u00dfe".encode(),
    }
    library = os.path.join(folder, "lib")
    os.mkdir(library)
    for name, data in files.items():
        Path(library, name).write_bytes(data)
    Path(folder, "main.BRIX").write_bytes(expected_shell())

    run = brix_run(brix, folder, b"")
    check(run.returncode == 0, f"snapshot start: exit status {run.returncode}, stderr {run.stderr!r}")
    # The names come in the order the directory lists them, as _listdir gives them.
    names = [name.encode() for name in os.listdir(library)]
    texts = [base64.b64encode(read_file_text(files[name.decode()])) for name in names]
    snapshot = (b"((" + b" ".join(b'"' + name + b'"' for name in names) + b") ("
                + b" ".join(b'"' + text + b'"' for text in texts) + b"))")
    written = Path(folder, "SLB.BUF").read_bytes()
    check(written == snapshot, f"SLB.BUF\n  got:      {written!r}\n  expected: {snapshot!r}")

    shutil.rmtree(library)
    run = brix_run(brix, folder, b'y\nalso "greet"\n')
    check(run.returncode == 0, f"restoring start: exit status {run.returncode}, stderr {run.stderr!r}")
    tail = QUESTION + b"OK\n" + prompt(folder) + b"reading file...\nline 0\r\nOK.\nhello from lib\n"
    check(MISSING + tail in run.stdout, f"restoring start: output lacks {tail!r}\n  got: {run.stdout!r}")
    check(sorted(os.listdir(library)) == sorted(files), f"restored lib holds {sorted(os.listdir(library))}")
    for name, data in files.items():
        restored = Path(library, name).read_bytes()
        check(restored == read_file_text(data), f"lib/{name} holds {restored!r}, expected {read_file_text(data)!r}")
    check(Path(folder, "SLB.BUF").read_bytes() == snapshot, "restoring changed SLB.BUF")


class Terminal:
    """The shell in a detached tmux session on a server of its own.

    With `report_end`, brix runs under sh, which writes "brix ended with" and
    the exit status where the cursor is once brix has ended, and keeps the
    session open."""

    def __init__(self, brix: str, folder: str, report_end: bool = False) -> None:
        self.socket = f"brix-shell-test-{os.getpid()}"
        command = [brix]
        if report_end:
            command = ["sh", "-c", '"$0"; echo "brix ended with $?"; exec sleep 600', brix]
        arguments = ["-f", "/dev/null", "new-session", "-d", "-s", "shell", "-x", "200", "-y", "50", "-c", folder]
        # A tmux server starting while the machine is loaded now and then
        # dies before it answers ("server exited unexpectedly"): try again.
        for attempt in range(3):
            run = subprocess.run(["tmux", "-L", self.socket] + arguments + command, capture_output=True,
                                 text=True, timeout=30)
            if run.returncode == 0 or "server exited unexpectedly" not in run.stderr or attempt == 2:
                break
            self.close()
            time.sleep(0.5)
        check(run.returncode == 0, f"tmux {' '.join(arguments + command)} failed: {run.stderr}")

    def tmux(self, arguments: list) -> str:
        run = subprocess.run(["tmux", "-L", self.socket] + arguments, capture_output=True, text=True, timeout=30)
        check(run.returncode == 0, f"tmux {' '.join(arguments)} failed: {run.stderr}")
        return run.stdout

    def screen(self) -> str:
        return self.tmux(["capture-pane", "-p", "-J", "-t", "shell"])

    def coloured_screen(self) -> str:
        """The screen with its colours as escape sequences."""
        return self.tmux(["capture-pane", "-p", "-J", "-e", "-t", "shell"])

    def type(self, text: str) -> None:
        self.tmux(["send-keys", "-t", "shell", "-l", text])

    def key(self, name: str, count: int = 1) -> None:
        self.tmux(["send-keys", "-t", "shell"] + [name] * count)

    def wait_for(self, condition, what: str, seconds: float = 20) -> str:
        deadline = time.monotonic() + seconds
        while True:
            screen = self.screen()
            if condition(screen):
                return screen
            if time.monotonic() > deadline:
                raise Failure(f"terminal: no {what} within {seconds} seconds; the screen shows:\n{screen}")
            time.sleep(0.1)

    def wait_for_raw_mode(self, what: str, seconds: float = 20) -> None:
        """Waits until the program reads keys one by one (echo off). Keys
        typed before that are echoed by the terminal itself: on a loaded
        machine they can arrive between a question's text and the line
        editor taking over, and their echo would stay on the screen."""
        tty = self.tmux(["display-message", "-p", "-t", "shell", "#{pane_tty}"]).strip()
        descriptor = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        try:
            wait_until(lambda: not termios.tcgetattr(descriptor)[3] & termios.ECHO, what, seconds)
        finally:
            os.close(descriptor)

    def wait_for_end(self, what: str, seconds: float = 20) -> None:
        deadline = time.monotonic() + seconds
        while subprocess.run(["tmux", "-L", self.socket, "has-session", "-t", "shell"],
                             capture_output=True).returncode == 0:
            check(time.monotonic() < deadline, what)
            time.sleep(0.1)

    def close(self) -> None:
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True, timeout=30)


def case_terminal(brix: str, folder: str) -> int:
    if shutil.which("tmux") is None:
        print("SKIPPED: tmux is not installed")
        return SKIPPED
    os.mkdir(os.path.join(folder, "lib"))
    Path(folder, "main.BRIX").write_bytes(expected_shell())
    here = os.path.realpath(folder) + " $ "

    def lines(screen: str) -> list:
        return [line.rstrip() for line in screen.splitlines() if line.strip()]

    def waiting_prompts(count: int):
        # The screen ends in an empty prompt, the count-th one.
        return lambda screen: screen.count(here) == count and lines(screen)[-1] == here.rstrip()

    terminal = Terminal(brix, folder)
    try:
        terminal.wait_for(waiting_prompts(1), "first prompt")
        terminal.type("$print$((6 * 7))")
        terminal.key("Enter")
        screen = terminal.wait_for(waiting_prompts(2), "prompt after a typed line")
        check(lines(screen)[-3:-1] == [here + "$print$((6 * 7))", "42"], f"terminal: typed line's output:\n{screen}")

        # $getchar takes one key without Enter: the next prompt comes at once.
        # `second` lets one typed line say that it waits before it reads, so
        # that the key is sent only once the terminal is switched for it.
        terminal.type("second = {end arg1}")
        terminal.key("Enter")
        terminal.wait_for(waiting_prompts(3), "prompt after defining a function")

        def press(name: str, literal: bool, variable: str, count: int) -> str:
            terminal.type(f'{variable} = $second$($print$("press {name}") $getchar)')
            terminal.key("Enter")
            terminal.wait_for(lambda screen: lines(screen)[-1] == f"press {name}", f"request for {name}")
            time.sleep(0.2)
            if literal:
                terminal.type(name)
            else:
                terminal.key(name)
            return terminal.wait_for(waiting_prompts(count), f"prompt after {name} for $getchar")

        press("q", True, "k", 4)
        terminal.type('$print$(("key " + k))')
        terminal.key("Enter")
        screen = terminal.wait_for(waiting_prompts(5), "prompt after printing the key")
        # The key was not echoed, and echo is back for the typed line.
        check(lines(screen)[-4:-1] == ["press q", here + '$print$(("key " + k))', "key q"],
              f"terminal: $getchar of q:\n{screen}")

        # A cursor key arrives as two codes, 224 and then 72 for up; the second
        # call takes the waiting code without a key.
        press("Up", False, "k1", 6)
        for count, line in enumerate([
                "k2 = $getchar",
                "code = {each $range$(256) {compare ($chr$(element) == arg0) {end element}}}",
                '$print$(("codes " + $str$($code$(k1)) + " " + $str$($code$(k2))))'], start=7):
            terminal.type(line)
            terminal.key("Enter")
            screen = terminal.wait_for(waiting_prompts(count), f"prompt after {line}")
        check(lines(screen)[-2] == "codes 224 72", f"terminal: codes of the up key:\n{screen}")

        # The end of input (Ctrl-D on an empty line) ends the shell.
        terminal.key("C-d")
        terminal.wait_for_end("terminal: Ctrl-D did not end the shell")
    finally:
        terminal.close()
    return 0


def case_line_editing(brix: str, folder: str) -> int:
    if shutil.which("tmux") is None:
        print("SKIPPED: tmux is not installed")
        return SKIPPED
    # UTF-8 keys reach the shell as UTF-8 only in a UTF-8 locale.
    os.environ["LC_ALL"] = "C.UTF-8"
    # No lib and no snapshot: the restore question first, then the prompt
    # with the red marker.
    Path(folder, "main.BRIX").write_bytes(expected_shell())
    question = QUESTION.decode()
    here = os.path.realpath(folder) + " !stdlib $ "
    coloured = re.compile(re.escape(os.path.realpath(folder)) + r"\x1b\[31m !stdlib\x1b\[(?:0|39)?m \$ ")

    def lines(screen: str) -> list:
        return [line.rstrip() for line in screen.splitlines() if line.strip()]

    def last_line_is(text: str):
        return lambda screen: lines(screen)[-1:] == [text.rstrip()]

    def prompts(count: int):
        return lambda screen: screen.count(here) == count and lines(screen)[-1] == here.rstrip()

    terminal = Terminal(brix, folder)
    try:
        # The answer is typed after the question, which "nah" left on the
        # line; a slip is mended with Home and Delete before Enter.
        terminal.wait_for(last_line_is(question), "restore question")
        terminal.wait_for_raw_mode("the line editor for the answer")
        terminal.type("xn")
        terminal.key("Home")
        terminal.key("Delete")
        terminal.wait_for(last_line_is(question + "n"), "the mended answer after the question")
        terminal.key("Enter")
        terminal.wait_for(prompts(1), "first prompt")

        terminal.type('$print$("hello")')
        terminal.key("Enter")
        terminal.wait_for(prompts(2), "prompt after the first line")

        # Up brings the line back; it is changed in the middle and run.
        terminal.key("Up")
        terminal.wait_for(last_line_is(here + '$print$("hello")'), "recalled line")
        terminal.key("Left", 2)
        terminal.key("BSpace", 2)
        terminal.type("p!")
        screen = terminal.wait_for(last_line_is(here + '$print$("help!")'), "edited line")
        prompt_line = terminal.coloured_screen().rstrip("\n").splitlines()[-1]
        check(coloured.match(prompt_line) is not None and prompt_line.endswith('$print$("help!")'),
              f"line_editing: the coloured prompt before the edited line: {prompt_line!r}")
        terminal.key("Enter")
        screen = terminal.wait_for(prompts(3), "prompt after the edited line")
        check(lines(screen)[-3:-1] == [here + '$print$("help!")', "help!"],
              f"line_editing: output of the edited line:\n{screen}")

        # The cursor steps over whole UTF-8 characters: Backspace after three
        # steps left takes the two bytes of the sharp s.
        terminal.type('$print$("gr\u00fc\u00dfe")')
        terminal.key("Left", 3)
        terminal.key("BSpace")
        terminal.type("ss")
        terminal.key("Enter")
        screen = terminal.wait_for(prompts(4), "prompt after the UTF-8 line")
        check(lines(screen)[-2] == "gr\u00fcsse", f"line_editing: UTF-8 line:\n{screen}")

        # A line longer than the terminal is wide, changed near its start.
        long_text = "a" * 240
        terminal.type(f'$print$("{long_text}")')
        terminal.key("Enter")
        terminal.wait_for(prompts(5), "prompt after the long line")
        terminal.key("Up")
        terminal.key("Home")
        terminal.key("Right", 9)
        terminal.type("B")
        screen = terminal.wait_for(last_line_is(here + f'$print$("B{long_text}")'), "edited long line")
        terminal.key("Enter")
        screen = terminal.wait_for(prompts(6), "prompt after the edited long line")
        check(lines(screen)[-3:-1] == [here + f'$print$("B{long_text}")', "B" + long_text],
              f"line_editing: output of the edited long line:\n{screen}")
        check(all(coloured.match(line) for line in terminal.coloured_screen().splitlines() if here in
                  re.sub(r"\x1b\[[0-9;]*m", "", line)),
              f"line_editing: a prompt lost its colours:\n{terminal.coloured_screen()!r}")

        terminal.key("C-d")
        terminal.wait_for_end("line_editing: Ctrl-D did not end the shell")
    finally:
        terminal.close()
    return 0


def case_command_line(brix: str, folder: str) -> None:
    def run(arguments: list, environment: dict = None) -> subprocess.CompletedProcess:
        env = dict(os.environ)
        env.pop("BRIX_WARN", None)
        env.update(environment or {})
        result = subprocess.run([brix] + arguments, cwd=folder, input=b"", capture_output=True, timeout=60, env=env)
        check(b"runtime error" not in result.stderr and b"Sanitizer" not in result.stderr,
              "sanitizer report:\n" + result.stderr.decode(errors="replace"))
        return result

    def nothing_written(what: str) -> None:
        left = sorted(os.listdir(folder))
        check(left == ["program.txt", "sub"], f"{what} left {left}")

    os.mkdir(os.path.join(folder, "sub"))
    # CR LF line ends, no final line feed: read as "also" reads main.BRIX.
    program = b'$print$("from the file")\r\n$print$($size$(__REPL__))\r\n$print$(($size$(REPL) > 1000))'
    Path(folder, "program.txt").write_bytes(program)
    report = b"reading file...\nline 0\rline 1\rline 2\r\nOK.\n"
    ran = b"tStarting BRIX 3\n" + report + b"from the file\n" + str(len(program)).encode() + b"\n1\n"

    for arguments, environment in [(["program.txt"], None), (["--warn", "program.txt"], None),
                                   (["program.txt", "--warn"], None), (["program.txt"], {"BRIX_WARN": "1"}),
                                   ([os.path.join(folder, "program.txt")], None)]:
        result = run(arguments, environment)
        check(result.returncode == 0 and result.stdout == ran,
              f"brix {arguments} {environment}: status {result.returncode}\n  got:      {result.stdout!r}\n"
              f"  expected: {ran!r}\n  stderr: {result.stderr!r}")
        nothing_written(f"brix {arguments}")

    help_run = run(["--help"])
    check(help_run.returncode == 0 and help_run.stdout.startswith(b"usage: brix [--warn] [FILE]\n")
          and b"--version" in help_run.stdout and help_run.stderr == b"", f"brix --help: {help_run}")
    version = run(["--version"])
    check(version.returncode == 0 and re.fullmatch(rb"brix \d+\.\d+(\.\d+)?\n", version.stdout) is not None,
          f"brix --version: {version}")
    nothing_written("--help and --version")

    for arguments, message in [(["--bogus"], b'unknown option "--bogus"'), (["-h"], b'unknown option "-h"'),
                               (["program.txt", "other.txt"], b'"other.txt" is one too many'),
                               ([""], b"an empty argument")]:
        result = run(arguments)
        check(result.returncode == 2 and result.stdout == b"" and message in result.stderr
              and b"usage: brix" in result.stderr, f"brix {arguments}: {result}")
        nothing_written(f"brix {arguments}")

    for arguments, message in [(["missing.BRIX"], b"No such file"), (["sub"], b"directory")]:
        result = run(arguments)
        check(result.returncode == 1 and result.stdout == b"" and message in result.stderr,
              f"brix {arguments}: {result}")
        nothing_written(f"brix {arguments}")


ENDING_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM]


def start_brix(brix: str, folder: str, **options) -> subprocess.Popen:
    # Signals that the test's own starter ignores (SIGINT in a background
    # job) would stay ignored in brix: give it the default actions.
    def defaults() -> None:
        for number in ENDING_SIGNALS:
            signal.signal(number, signal.SIG_DFL)
    return subprocess.Popen([brix], cwd=folder, preexec_fn=defaults, **options)


def wait_until(condition, what: str, seconds: float = 20) -> None:
    deadline = time.monotonic() + seconds
    while not condition():
        check(time.monotonic() < deadline, f"no {what} within {seconds} seconds")
        time.sleep(0.02)


def catches(pid: int, number: int) -> bool:
    """Whether the process has a handler for the signal (Linux's SigCgt)."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return True  # no /proc: go on as before
    caught = re.search(r"^SigCgt:\s*([0-9a-f]+)$", status, re.MULTILINE)
    return caught is None or bool(int(caught.group(1), 16) >> (number - 1) & 1)


def case_signals(brix: str, folder: str) -> None:
    # A line printed, then a loop without end: the line is brix's to write
    # out when a signal ends it, into a file as well as on a terminal.
    Path(folder, "main.BRIX").write_bytes(b'$print$("important progress line")\n$print$("no line end yet" "nah")\n'
                                          b'until 1 {\n    x = 1\n}\n')
    log_path = os.path.join(folder, "log.txt")
    expected = b"important progress line\nno line end yet"
    for number in ENDING_SIGNALS:
        with open(log_path, "wb") as log:
            process = start_brix(brix, folder, stdout=log, stdin=subprocess.DEVNULL)
            # Once brix catches the signal (a slow build may take a while to
            # get there), 0.3 s more and the loop is surely running.
            wait_until(lambda: catches(process.pid, number), f"handler for {number.name}")
            time.sleep(0.3)
            process.send_signal(number)
            status = process.wait(timeout=30)
        written = Path(log_path).read_bytes()
        check(status == -number, f"file, {number.name}: exit status {status}")
        check(written.endswith(b"OK.\n" + expected), f"file, {number.name}: the log holds {written!r}")

    # A pipe that nobody reads fills up and brix waits in the middle of
    # writing when the signal comes: once the pipe is read again, every line
    # arrives exactly once and in order, and brix ends by the signal.
    # The pipe is made smaller than brix's block of output, so that the
    # write it waits in has written a part of the block already.
    Path(folder, "main.BRIX").write_bytes(b'x = 0\nuntil 1 {\n    $print$(("line " + $str$(x)))\n    x += 1\n}\n')
    reading, writing = os.pipe()
    try:
        fcntl.fcntl(reading, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
    except OSError:
        pass
    process = start_brix(brix, folder, stdout=writing, stdin=subprocess.DEVNULL)
    os.close(writing)
    process.stdout = os.fdopen(reading, "rb")
    time.sleep(1.0)
    process.send_signal(signal.SIGTERM)
    time.sleep(0.2)
    output = process.stdout.read()
    status = process.wait(timeout=30)
    check(status == -signal.SIGTERM, f"pipe: exit status {status}")
    # The print under way when the signal came may be cut short; every line
    # before it is whole.
    lines = output.split(b"OK.\n", 1)[1].split(b"\n")
    numbers = [int(line.split(b" ")[1]) for line in lines[:-1]]
    check(len(numbers) > 1000 and numbers == list(range(len(numbers))),
          f"pipe: {len(numbers)} lines, not 0, 1, 2, ... in order (first wrong at "
          f"{next((i for i, n in enumerate(numbers) if n != i), None)})")
    check((b"line %d" % len(numbers)).startswith(lines[-1]),
          f"pipe: the output ends in {lines[-1]!r} after line {len(numbers) - 1}")

    # On a terminal a text without a line end is held back too; a signal
    # still puts it on the screen.
    Path(folder, "main.BRIX").write_bytes(b'$print$("important progress line")\n$print$("no line end yet" "nah")\n'
                                          b'until 1 {\n    x = 1\n}\n')
    for number in [signal.SIGTERM, signal.SIGHUP]:
        controller, terminal = pty.openpty()
        try:
            process = start_brix(brix, folder, stdin=terminal, stdout=terminal, stderr=terminal)
            os.close(terminal)
            screen = b""

            def read_some() -> bool:
                nonlocal screen
                if select.select([controller], [], [], 0.05)[0]:
                    try:
                        screen += os.read(controller, 4096)
                    except OSError:
                        return True
                return False

            wait_until(lambda: read_some() or b"important progress line" in screen, "line on the terminal")
            time.sleep(0.3)
            process.send_signal(number)
            status = process.wait(timeout=30)
            while not read_some() and select.select([controller], [], [], 0.2)[0]:
                pass
            check(status == -number, f"terminal, {number.name}: exit status {status}")
            check(screen.replace(b"\r\n", b"\n").endswith(expected),
                  f"terminal, {number.name}: the screen shows {screen!r}")
        finally:
            os.close(controller)

    # $getchar waits in raw mode: whatever signal ends brix, the terminal
    # gets its own mode back.
    Path(folder, "main.BRIX").write_bytes(b'$print$("press a key")\nk = $getchar\n')
    for number in ENDING_SIGNALS:
        controller, terminal = pty.openpty()
        try:
            before = termios.tcgetattr(terminal)
            process = start_brix(brix, folder, stdin=terminal, stdout=terminal, stderr=terminal)
            wait_until(lambda: not termios.tcgetattr(terminal)[3] & termios.ECHO, "raw mode for $getchar")
            process.send_signal(number)
            status = process.wait(timeout=30)
            after = termios.tcgetattr(terminal)
            check(status == -number, f"getchar, {number.name}: exit status {status}")
            check(after[3] == before[3] and after[0] == before[0],
                  f"getchar, {number.name}: the terminal stayed in raw mode")
        finally:
            os.close(terminal)
            os.close(controller)


# A shell as a user might have edited it: its own prompt, the typed line
# kept in a variable before it runs.
EDITED_SHELL = b"""until 1 {
    $print$("my> " "nah")
    line = $input
    exec line
}
"""


def forgiving_without_line_editing(brix: str, folder: str) -> None:
    """A terminal that brix does not edit lines on (TERM=dumb) is still a
    person typing: errors are forgiven and open lines continued."""
    Path(folder, "main.BRIX").write_bytes(expected_shell())
    controller, typing = pty.openpty()
    try:
        environment = dict(os.environ, TERM="dumb")
        process = subprocess.Popen([brix], cwd=folder, stdin=typing, stdout=typing, stderr=subprocess.PIPE,
                                   env=environment)
        screen = b""

        def read_until(ready) -> None:
            nonlocal screen
            deadline = time.monotonic() + 20
            while not ready(screen):
                check(time.monotonic() < deadline, f"dumb terminal: stuck at {screen!r}")
                if select.select([controller], [], [], 0.1)[0]:
                    screen += os.read(controller, 4096)

        # Each line is sent once the shell asks for it: the count of prompts
        # and continuation prompts tells.
        read_until(lambda shown: shown.count(b" $ ") == 1)
        prompts, continuations = 1, 0
        for line, continued in [(b"x = 5", False), (b'y = $int$("a")', False), (b"$print$(x)", False),
                                (b"g = {", True), (b"end 7", True), (b"}", False), (b"$print$($g)", False)]:
            os.write(controller, line + b"\n")
            if continued:
                continuations += 1
            else:
                prompts += 1
            read_until(lambda shown: shown.count(b" $ ") == prompts and shown.count(b"... ") == continuations)
        shown_lines = screen.replace(b"\r\n", b"\n").split(b"\n")
        check(b"5" in shown_lines and b"7" in shown_lines, f"dumb terminal: the screen shows {screen!r}")
        os.write(controller, b"\x04")
        _, errors = process.communicate(timeout=30)
        check(process.returncode == 0, f"dumb terminal: status {process.returncode}, stderr {errors!r}")
        check(errors.count(b"brix: error: stoi: ") == 1, f"dumb terminal: stderr {errors!r}")
    finally:
        os.close(typing)
        os.close(controller)


def case_forgiving(brix: str, folder: str) -> int:
    os.mkdir(os.path.join(folder, "lib"))
    forgiving_without_line_editing(brix, folder)
    if shutil.which("tmux") is None:
        print("SKIPPED: tmux is not installed")
        return SKIPPED
    here = os.path.realpath(folder) + " $ "

    def lines(screen: str) -> list:
        return [line.rstrip() for line in screen.splitlines() if line.strip()]

    for name, program, prompt in [("built-in shell", expected_shell(), here), ("edited shell", EDITED_SHELL, "my> ")]:
        Path(folder, "main.BRIX").write_bytes(program)

        def waiting(count: int):
            # The screen ends in an empty prompt, the count-th one.
            return lambda screen: screen.count(prompt) == count and lines(screen)[-1] == prompt.rstrip()

        terminal = Terminal(brix, folder, report_end=True)
        try:
            def enter(text: str, count: int, what: str) -> list:
                terminal.type(text)
                terminal.key("Enter")
                return lines(terminal.wait_for(waiting(count), f"{name}: prompt after {what}"))

            def enter_open(text, what):
                """Types a line that leaves a brace open: the shell asks for more."""
                terminal.type(text)
                terminal.key("Enter")
                terminal.wait_for(lambda screen: lines(screen)[-1] == "...", f"{name}: {what}")

            terminal.wait_for(waiting(1), f"{name}: first prompt")
            enter("x = 5", 2, "binding x")
            # The error is reported on its own line and the shell goes on.
            shown = enter('y = $int$("abc")', 3, "an error")
            check(shown[-2] == 'brix: error: stoi: "abc" is not a whole number (in statement: y = $int$("abc"))',
                  f"{name}: the report of the error:\n{shown}")
            shown = enter("$print$((x + 1))", 4, "using x after the error")
            check(shown[-2] == "6", f"{name}: x after the error:\n{shown}")

            # A function over three lines: the open brace asks for more.
            enter_open("g = {", "continuation prompt")
            enter_open("end (arg0 + 1)", "second continuation prompt")
            shown = enter("}", 5, "the closing brace")
            check(shown[-4:-1] == [prompt + "g = {", "... end (arg0 + 1)", "... }"],
                  f"{name}: the entry over three lines:\n{shown}")
            shown = enter("$print$($g$(41))", 6, "calling g")
            check(shown[-2] == "42", f"{name}: g of 41:\n{shown}")

            # Ctrl-C on a continuation line drops the whole entry.
            enter_open("h = {", "continuation prompt for h")
            terminal.type('$print$("never")')
            terminal.key("C-c")
            shown = lines(terminal.wait_for(waiting(7), f"{name}: prompt after Ctrl-C"))
            check(shown[-2] == '... $print$("never")^C', f"{name}: the dropped entry:\n{shown}")
            shown = enter('$print$(("h is " + $typeof$(h)))', 8, "asking for h")
            check(shown[-2] == "h is unspecified", f"{name}: h after Ctrl-C:\n{shown}")

            # What a typed entry reads with `input` is a line as it always
            # was: an open brace there asks for nothing more.
            terminal.type('answer = $input')
            terminal.key("Enter")
            time.sleep(0.3)
            terminal.type("{ open")
            terminal.key("Enter")
            terminal.wait_for(waiting(9), f"{name}: prompt after input")
            shown = enter('$print$(("got " + answer))', 10, "printing the answer")
            check(shown[-2] == "got { open", f"{name}: what input gave:\n{shown}")

            # Ctrl-D on an empty line: status 0, on a fresh line. The prompt
            # is on the screen before the line editor reads keys one by one;
            # a Ctrl-D typed in between is the terminal's own end of input,
            # which a loaded machine showed to be lost on the way to raw mode.
            terminal.wait_for_raw_mode(f"{name}: the line editor before Ctrl-D")
            terminal.key("C-d")
            shown = lines(terminal.wait_for(lambda screen: "brix ended with" in screen, f"{name}: end after Ctrl-D"))
            check(shown[-2:] == [prompt.rstrip(), "brix ended with 0"], f"{name}: the end after Ctrl-D:\n{shown}")
        finally:
            terminal.close()

    # Typed at a terminal but written into a file: no one reads the errors
    # as they come, so the shell ends with the first one, as before.
    Path(folder, "main.BRIX").write_bytes(expected_shell())
    controller, typing = pty.openpty()
    try:
        with open(os.path.join(folder, "out.txt"), "wb") as log:
            process = subprocess.Popen([brix], cwd=folder, stdin=typing, stdout=log, stderr=subprocess.PIPE)
            os.write(controller, b'x = 5\ny = $int$("abc")\n$print$("still here")\n')
            _, errors = process.communicate(timeout=30)
        check(process.returncode == 1 and b"brix: error: text built at run time: stoi: " in errors,
              f"output into a file: status {process.returncode}, stderr {errors!r}")
        check(b"still here" not in Path(folder, "out.txt").read_bytes(), "output into a file: the shell went on")
    finally:
        os.close(typing)
        os.close(controller)
    return 0


CASES = {
    "forgiving": case_forgiving,
    "signals": case_signals,
    "command_line": case_command_line,
    "restore_then_shell": case_restore_then_shell,
    "snapshot_round_trip": case_snapshot_round_trip,
    "terminal": case_terminal,
    "line_editing": case_line_editing,
}


def run_case(cases: dict, script: str, prefix: str) -> int:
    """Runs the case named on the command line (after BRIX) in a fresh folder."""
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print(f"usage: {script} BRIX {{{'|'.join(cases)}}}")
        return 2
    brix, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        try:
            status = cases[case](brix, folder)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
    return status or 0


def main() -> int:
    return run_case(CASES, "run_shell_tests.py", "brix-shell-")


if __name__ == "__main__":
    sys.exit(main())
