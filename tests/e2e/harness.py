"""Runs the real brevinor in a real terminal (tmux) for end-to-end tests.

A Session starts its own tmux server (a socket of its own, no user
configuration) with one 80 x 25 pane, and a keeper process outside the
test's own that ends the server, the program and the folders once the test has
let go of the session, however it ended. In the pane a small wrapper (this file,
run with --wrapper) prints the "user's screen", waits for a go file, runs the
program as its child in a temporary disk folder, and writes the exit status and
`stty -a` to files, then keeps the pane open so its last screen can be read.

Tests say which files the disk holds, which keys to press and what the screen
must show; this file knows nothing of menus or texts.

    with Session(program, files={"brevinor.mnu": MENU}) as term:
        term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
        term.send("Down", "Enter")
        status = term.wait_exit()
"""

import atexit
import json
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEFAULT_TIMEOUT = 15.0  # seconds; generous for sanitizer builds
QUIET = 0.06  # a screen unchanged this long counts as settled
POLL = 0.01

# Variables of the developer's own environment that would change what the
# program shows; a test sets them itself where it means to.
_CLEARED_VARIABLES = ("NO_COLOR", "BREVINOR_DISPLAY", "BREVINOR_CODEPAGE", "BREVINOR_LPT1",
                      "BREVINOR_LPT2", "BREVINOR_LPT3", "LINES", "COLUMNS", "TMUX", "TMUX_PANE",
                      "LC_ALL", "LC_CTYPE", "LANGUAGE", "ESCDELAY", "CUPS_SERVER", "PRINTER", "LPDEST")

DEFAULT_USER_SCREEN = ("user$ echo the user's own screen", "the user's own screen", "user$ brevinor")


class Cell:
    """One cell of a captured screen: its character and how it is drawn.

    fg and bg are ANSI colour numbers (0-15, or 16-255), None for the
    terminal's default."""

    __slots__ = ("char", "fg", "bg", "bold", "dim", "underline", "blink", "reverse")

    def __init__(self, char, state):
        self.char = char
        self.fg, self.bg = state["fg"], state["bg"]
        self.bold, self.dim = state["bold"], state["dim"]
        self.underline, self.blink, self.reverse = state["underline"], state["blink"], state["reverse"]

    def pc_colours(self):
        """(foreground, background) as PC colour numbers, or None where a colour
        is the terminal's default; bold on an eight-colour foreground counts as
        its bright colour."""
        fg = PC_OF_ANSI.get(self.fg) if self.fg is not None else None
        if fg is not None and self.bold and fg < 8:
            fg += 8
        bg = PC_OF_ANSI.get(self.bg) if self.bg is not None else None
        return fg, bg

    def __repr__(self):
        return "Cell(%r fg=%s bg=%s%s%s%s%s)" % (
            self.char, self.fg, self.bg, " bold" if self.bold else "",
            " underline" if self.underline else "", " blink" if self.blink else "",
            " reverse" if self.reverse else "")


# ANSI colour -> PC colour: the PC's 1 blue is ANSI 4, 4 red is ANSI 1, and so on.
PC_OF_ANSI = {ansi: pc for pc, ansi in enumerate([0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15])}

_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;:?]*[A-Za-z@`]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|.)")


def _fresh_state():
    return {"fg": None, "bg": None, "bold": False, "dim": False, "underline": False,
            "blink": False, "reverse": False}


def _apply_sgr(state, parameters):
    codes = parameters.split(";") if parameters else ["0"]
    i = 0
    while i < len(codes):
        code = codes[i].split(":")[0]
        n = int(code) if code.isdigit() else 0
        if n == 0:
            state.update(_fresh_state())
        elif n == 1:
            state["bold"] = True
        elif n == 2:
            state["dim"] = True
        elif n == 4:
            state["underline"] = codes[i] != "4:0"
        elif n == 5 or n == 6:
            state["blink"] = True
        elif n == 7:
            state["reverse"] = True
        elif n == 22:
            state["bold"] = state["dim"] = False
        elif n == 24:
            state["underline"] = False
        elif n == 25:
            state["blink"] = False
        elif n == 27:
            state["reverse"] = False
        elif 30 <= n <= 37:
            state["fg"] = n - 30
        elif 90 <= n <= 97:
            state["fg"] = n - 90 + 8
        elif 40 <= n <= 47:
            state["bg"] = n - 40
        elif 100 <= n <= 107:
            state["bg"] = n - 100 + 8
        elif n == 39:
            state["fg"] = None
        elif n == 49:
            state["bg"] = None
        elif n in (38, 48):
            key = "fg" if n == 38 else "bg"
            if i + 2 < len(codes) and codes[i + 1] == "5":
                state[key] = int(codes[i + 2])
                i += 2
            elif i + 1 < len(codes) and codes[i + 1] == "2":
                state[key] = ("rgb", *codes[i + 2:i + 5])
                i += 4
        i += 1


# The VT100 line drawing set, which tmux keeps as the letter and a shift (SO)
# and which a terminal shows as these.
_LINE_DRAWING = dict(zip("+,-.0`afghjklmnopqrstuvwxyz{|}~",
                         "\u2192\u2190\u2191\u2193\u2588\u25c6\u2592\u00b0\u00b1\u2591"
                         "\u2518\u2510\u250c\u2514\u253c\u23ba\u23bb\u2500\u23bc\u23bd"
                         "\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0\u2260\u00a3\u00b7"))


def parse_coloured_capture(text, width, height):
    """Rows of Cells from `capture-pane -p -e -N`, whose SGR state runs on
    across line ends; line drawing shows as its glyphs."""
    state = _fresh_state()
    shifted = False
    rows = []
    for line in text.split("\n")[:height]:
        row = []
        at = 0
        while at < len(line):
            if line[at] in "\x0e\x0f":
                shifted = line[at] == "\x0e"
                at += 1
                continue
            if line[at] == "\x1b":
                match = _SGR.match(line, at)
                if match:
                    _apply_sgr(state, match.group(1))
                    at = match.end()
                    continue
                other = _OTHER_ESCAPE.match(line, at)
                at = other.end() if other else at + 1
                continue
            row.append(Cell(_LINE_DRAWING.get(line[at], line[at]) if shifted else line[at], state))
            at += 1
        blank = _fresh_state()
        row += [Cell(" ", blank) for _ in range(width - len(row))]
        rows.append(row[:width])
    while len(rows) < height:
        rows.append([Cell(" ", _fresh_state()) for _ in range(width)])
    return rows


class AttachedClient:
    """A tmux client attached to a Session, running in a pane of a tmux server
    of its own: what a user's terminal attached to the session shows. tmux's
    capture of the session's own pane leaves out blanks past the last cell
    written, even where a scroll or an erase gave them a colour; the client
    draws them, and the outer pane's capture shows them.

        with AttachedClient(term) as client:
            rows = client.cells()
    """

    def __init__(self, session):
        self.session = session
        self.socket = session.socket + "-client"

    def _command(self, *arguments):
        return ["tmux", "-u", "-L", self.socket, "-f", "/dev/null"] + list(arguments)

    def __enter__(self):
        attach = self.session._tmux_command("attach-session", "-t", "brevinor")
        inner = " ".join(shlex.quote(part) for part in attach)
        subprocess.run(self._command("new-session", "-d", "-x", str(self.session.width), "-y",
                                     str(self.session.height), inner), check=True, timeout=10)
        subprocess.run(self._command("set-option", "-g", "status", "off"), check=True, timeout=10)
        self._socket_path = subprocess.run(self._command("display-message", "-p", "#{socket_path}"),
                                           capture_output=True, text=True,
                                           timeout=10).stdout.strip()
        return self

    def __exit__(self, *exc):
        subprocess.run(self._command("kill-server"), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)
        try:
            os.unlink(self._socket_path)
        except OSError:
            pass
        return False

    def cells(self, timeout=DEFAULT_TIMEOUT):
        """The client's screen once it shows the text of the session's pane."""
        deadline = time.monotonic() + timeout
        while True:
            out = subprocess.run(self._command("capture-pane", "-p", "-e", "-N"),
                                 capture_output=True, text=True, timeout=10).stdout
            rows = parse_coloured_capture(out, self.session.width, self.session.height)
            if ["".join(c.char for c in row) for row in rows] == self.session.text_rows():
                return rows
            if time.monotonic() > deadline:
                raise TestFailure("the attached client never showed the pane's text")
            time.sleep(POLL)


class ExitStatus:
    def __init__(self, code, signal_number, stty):
        self.code = code  # None when ended by a signal
        self.signal = signal_number
        self.stty = stty  # `stty -a` of the pane's tty after the program ended

    def tty_flags(self):
        """The stty settings as a set of words: "icanon", "-icanon", ..."""
        return set(self.stty.split())

    def __repr__(self):
        return "ExitStatus(code=%r, signal=%r)" % (self.code, self.signal)


class TestFailure(AssertionError):
    pass


class TerminalAssertions:
    """Checks of a unittest.TestCase on how the program left the terminal."""

    def assertTerminalGivenBack(self, term, status):
        self.assertEqual(term.pane("alternate_on"), "0", "still in the alternate screen")
        self.assertEqual(term.pane("keypad_cursor_flag"), "0", "cursor keys still in application mode")
        self.assertEqual(term.pane("cursor_flag"), "1", "cursor still hidden")
        flags = status.tty_flags()
        for flag in ("icanon", "echo", "icrnl", "ixon", "isig"):
            self.assertIn(flag, flags, "tty not given back:\n" + status.stty)
        self.assertIn("quit = ^\\;", status.stty, "Ctrl-\\ not given back as the quit key")

    def assertUserScreenBack(self, term, then=()):
        rows = term.text_rows()
        expected = list(DEFAULT_USER_SCREEN) + list(then)
        self.assertEqual([row.rstrip() for row in rows[:len(expected)]], expected, term.dump())


# The processes of one test run carry its mark in their environment (the
# tmux server, the wrapper, the program and whatever it starts inherit it from
# here), so that the check at the run's end (leftovers.py) finds what this run
# left behind, and nothing of another run on the same machine.
RUN_MARK = "BREVINOR_E2E_RUN"
if RUN_MARK not in os.environ and os.environ.get(RUN_MARK + "_FILE"):
    try:
        with open(os.environ[RUN_MARK + "_FILE"]) as f:
            os.environ[RUN_MARK] = f.read().strip()
    except OSError:
        pass

_session_counter = 0
_open_sessions = set()


@atexit.register
def _close_open_sessions():
    """No tmux server outlives the tests, however they end."""
    for session in list(_open_sessions):
        session.close()


class Session:
    """One run of the program in its own tmux server.

    program: path of the brevinor binary.
    files: {name: bytes or str} for the disk folder (str is encoded in code
        page 437); the program runs with this folder as its current directory.
    env: extra variables for the program ({name: value}; value None removes).
    size: (columns, rows) of the terminal.
    term: TERM inside tmux ("tmux-256color", "screen", ...).
    locale: LANG and LC_ALL of the program.
    user_screen: lines shown on the terminal before the program starts.
    record_output: keep every byte the program writes (see output_bytes).
    arguments: the program's command-line arguments.
    job_control: start the program as a job-control shell does, in a process
        group of its own in the terminal's foreground, so that Ctrl-Z can stop
        it (the pane's own group is orphaned, where the kernel drops Ctrl-Z).
    """

    def __init__(self, program, files=None, env=None, size=(80, 25), term="tmux-256color",
                 locale="C.UTF-8", user_screen=DEFAULT_USER_SCREEN, record_output=False,
                 job_control=False, arguments=()):
        global _session_counter
        _session_counter += 1
        self.program = os.path.abspath(program)
        self.width, self.height = size
        self.socket = "brevinor-e2e-%d-%d" % (os.getpid(), _session_counter)
        self.base = tempfile.mkdtemp(prefix="brevinor-e2e-")
        self.disk = os.path.join(self.base, "disk")
        self.control = os.path.join(self.base, "control")
        os.mkdir(self.disk)
        os.mkdir(self.control)
        for name, content in (files or {}).items():
            data = content.encode("cp437") if isinstance(content, str) else content
            with open(os.path.join(self.disk, name), "wb") as f:
                f.write(data)
        self.output_file = os.path.join(self.control, "output") if record_output else None
        child_env = {k: v for k, v in os.environ.items() if k not in _CLEARED_VARIABLES}
        child_env.update({"TERM": term, "LANG": locale, "LC_ALL": locale})
        for name, value in (env or {}).items():
            if value is None:
                child_env.pop(name, None)
            else:
                child_env[name] = value
        with open(os.path.join(self.control, "config.json"), "w") as f:
            json.dump({"argv": [self.program] + list(arguments), "env": child_env, "cwd": self.disk,
                       "user_screen": list(user_screen), "job_control": job_control}, f)
        self._started = False
        self._socket_path = None
        self._pid = None
        self._keeper = None  # (the end of its pipe that this process holds, its pid)

    # ---- life ----

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self, run=True):
        """Starts the pane and, unless run is False, the program in it."""
        wrapper = " ".join(shlex.quote(part) for part in
                           [sys.executable, os.path.abspath(__file__), "--wrapper", self.control])
        self._start_keeper()
        self._tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                   "-s", "brevinor", wrapper)
        self._started = True
        self._socket_path = self._tmux("display-message", "-p", "#{socket_path}").strip()
        self._tmux("set-option", "-g", "status", "off")
        _open_sessions.add(self)
        self._wait_for_file("ready", "the wrapper to show the user's screen")
        if not run:
            return
        if self.output_file:
            self._tmux("pipe-pane", "-o", "cat >> " + shlex.quote(self.output_file))
        open(os.path.join(self.control, "go"), "w").close()
        self._wait_for_file("pid", "the program to start")
        with open(os.path.join(self.control, "pid")) as f:
            self._pid = int(f.read())

    def _start_keeper(self):
        """A keeper of this session outside the test's own processes: it ends
        the tmux server, the program and the folders once the test lets go of
        the pipe it holds, which a test does however it ends (a kill by
        ctest's timeout, which atexit never sees, included)."""
        if self._keeper is not None:
            return
        read_end, write_end = os.pipe()
        starter = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--keeper", self.socket, self.base],
            stdin=read_end, stdout=subprocess.PIPE, start_new_session=True, text=True)
        os.close(read_end)
        pid = starter.stdout.readline()
        starter.stdout.close()
        starter.wait()
        self._keeper = (write_end, int(pid))

    def close(self):
        _open_sessions.discard(self)
        if self._started:
            subprocess.run(self._tmux_command("kill-server"), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            self._started = False
            if self._socket_path:
                try:
                    os.unlink(self._socket_path)  # tmux leaves it behind
                except OSError:
                    pass
        if self._pid and self.running():
            try:
                os.kill(self._pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.base, ignore_errors=True)
        if self._keeper is not None:
            write_end, pid = self._keeper
            self._keeper = None
            os.close(write_end)  # the keeper finds nothing left, and ends
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while _alive(pid) and time.monotonic() < deadline:
                time.sleep(POLL)

    # ---- tmux ----

    def _tmux_command(self, *arguments):
        return ["tmux", "-u", "-L", self.socket, "-f", "/dev/null"] + list(arguments)

    def _tmux(self, *arguments):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        result = subprocess.run(self._tmux_command(*arguments), capture_output=True, text=True,
                                env=env, errors="replace")
        if result.returncode != 0:
            raise TestFailure("tmux %s failed: %s" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    def pane(self, variable):
        """A tmux format variable of the pane, such as alternate_on."""
        return self._tmux("display-message", "-p", "#{%s}" % variable).strip()

    # ---- keys and signals ----

    def send(self, *keys):
        """Keys by tmux's names: "Down", "Escape", "Enter", "F1", "C-c", "x"."""
        self._tmux("send-keys", "-t", "brevinor", *keys)

    def type_text(self, text):
        self._tmux("send-keys", "-t", "brevinor", "-l", text)

    def kill(self, signal_number):
        os.kill(self._pid, signal_number)

    def close_terminal(self):
        """Closes the terminal under the program, as a closed terminal window
        does (the pane is killed); the wrapper lives on to report."""
        self._tmux("kill-pane", "-t", "brevinor")

    def resize(self, columns, rows):
        self._tmux("resize-window", "-t", "brevinor", "-x", str(columns), "-y", str(rows))
        self.width, self.height = columns, rows

    # ---- the screen ----

    def text_rows(self):
        """The screen as rows of text, as the user sees it (tmux's plain capture
        would give line drawing as its letters)."""
        return ["".join(cell.char for cell in row) for row in self.cells()]

    def cells(self):
        out = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "brevinor")
        return parse_coloured_capture(out, self.width, self.height)

    def row(self, number):
        """Screen row `number` (1-based) as text."""
        return self.text_rows()[number - 1]

    def text(self, top, left, bottom, right):
        """Rows of text in 1-based, inclusive screen coordinates."""
        return [row[left - 1:right] for row in self.text_rows()[top - 1:bottom]]

    def colours(self, top, left, bottom, right, legend):
        """Rows of letters, one per cell, by a legend {(fg, bg): letter} in PC
        colour numbers (None for the terminal's default); "?" for others."""
        rows = self.cells()
        return ["".join(legend.get(cell.pc_colours(), "?") for cell in row[left - 1:right])
                for row in rows[top - 1:bottom]]

    def cursor(self):
        """(column, row) of the terminal's cursor, 1-based."""
        x, y = self.pane("cursor_x"), self.pane("cursor_y")
        return int(x) + 1, int(y) + 1

    def dump(self):
        return "\n".join("%2d|%s|" % (n + 1, row) for n, row in enumerate(self.text_rows()))

    def output_bytes(self):
        """Every byte the program has written so far (record_output=True)."""
        with open(self.output_file, "rb") as f:
            return f.read()

    # ---- waiting ----

    def running(self):
        try:
            with open("/proc/%d/stat" % self._pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            return state != "Z"
        except (FileNotFoundError, ProcessLookupError, IndexError):
            return False

    def _waiting_for_input(self):
        """Whether the program sleeps (in its key wait, not computing)."""
        try:
            with open("/proc/%d/stat" % self._pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, IndexError):
            return True
        if state != "S":
            return state == "Z"
        try:
            with open("/proc/%d/wchan" % self._pid) as f:
                wchan = f.read().strip()
        except OSError:
            wchan = ""
        return wchan in ("", "0") or "poll" in wchan or "select" in wchan

    def settle(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen has not changed for a moment and the program
        is waiting; returns the screen rows."""
        deadline = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            rows = self.text_rows()
            now = time.monotonic()
            if rows != last:
                last, since = rows, now
            elif now - since >= QUIET and self._waiting_for_input():
                return rows
            time.sleep(POLL)
        raise TestFailure("the screen did not settle:\n" + self.dump())

    def wait_for(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """Waits until condition(session) holds, then until the screen settles."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition(self):
                self.settle(max(deadline - time.monotonic(), 1.0))
                if condition(self):
                    return
            time.sleep(POLL)
        raise TestFailure("waited in vain for %s; the screen:\n%s" % (what, self.dump()))

    def wait_exit(self, timeout=DEFAULT_TIMEOUT, screen=True):
        """Waits for the program to end; its exit status and the tty's settings
        (screen=False where there is no terminal left to settle)."""
        self._wait_for_file("status", "the program to end", timeout)
        with open(os.path.join(self.control, "status")) as f:
            status = json.load(f)
        with open(os.path.join(self.control, "stty")) as f:
            stty = f.read()
        # The wrapper has written all it will; let tmux take in the last output.
        if screen:
            self.settle(timeout)
        return ExitStatus(status["code"], status["signal"], stty)

    def _wait_for_file(self, name, what, timeout=DEFAULT_TIMEOUT):
        path = os.path.join(self.control, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path):
                return
            time.sleep(POLL)
        try:
            screen = self.dump()
        except TestFailure as error:
            screen = str(error)
        raise TestFailure("waited in vain for %s; the screen:\n%s" % (what, screen))


# ---- the wrapper in the pane ----

def _wrapper_main(control):
    with open(os.path.join(control, "config.json")) as f:
        config = json.load(f)
    # Ctrl-C and Ctrl-\ reach the whole foreground group: the program acts on
    # them, the wrapper must live on to report. The terminal's closing sends
    # SIGHUP, which is noted rather than ignored: a signal ignored is lost, so a
    # pane closed before the program starts, or in the moment after it ends,
    # would leave the wrapper waiting for ever on a terminal that is gone.
    hung_up = []
    signal.signal(signal.SIGHUP, lambda number, frame: hung_up.append(number))
    for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
        signal.signal(number, signal.SIG_IGN)
    for line in config["user_screen"]:
        print(line)
    sys.stdout.flush()
    _touch(os.path.join(control, "ready"))
    go = os.path.join(control, "go")
    while not os.path.exists(go):
        if hung_up or not os.path.isdir(control):
            return  # the test gave up before the program was started
        time.sleep(POLL)

    def child_setup():
        if config["job_control"]:
            os.setpgid(0, 0)
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            os.tcsetpgrp(0, os.getpid())
            signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP, signal.SIGHUP):
            signal.signal(number, signal.SIG_DFL)

    child = subprocess.Popen(config["argv"], cwd=config["cwd"], env=config["env"],
                             preexec_fn=child_setup)
    _write(os.path.join(control, "pid"), str(child.pid))
    code = child.wait()
    stty = subprocess.run(["stty", "-a"], capture_output=True, text=True)
    _write(os.path.join(control, "stty"), stty.stdout)
    status = {"code": code if code >= 0 else None, "signal": -code if code < 0 else None}
    _write(os.path.join(control, "status"), json.dumps(status))
    # The pane stays open, its last screen to be read, until the terminal
    # closes: by the signal, or by the hangup that poll sees on the tty.
    tty = select.poll()
    tty.register(0, 0)
    while not hung_up and stty.returncode == 0:
        if tty.poll(1000):
            return


# ---- the keeper of a session ----

def _alive(pid):
    """Whether a process is there and not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def _keeper_main(socket, base):
    """Forks off the keeper proper, whose parent is then no process of the
    test's (a ctest timeout kills the test's process and its children), and
    says its pid. The keeper waits until its standard input ends, when the
    test has closed the session or is gone, and then ends what is left."""
    pid = os.fork()
    if pid:
        print(pid, flush=True)
        os._exit(0)
    sys.stdout = open(os.devnull, "w")
    os.dup2(sys.stdout.fileno(), 1)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    while True:
        try:
            if not os.read(0, 1024):
                break
        except InterruptedError:
            continue
    program = None
    try:
        with open(os.path.join(base, "control", "pid")) as f:
            program = int(f.read())
        with open(os.path.join(base, "control", "config.json")) as f:
            argv0 = json.load(f)["argv"][0]
        with open("/proc/%d/cmdline" % program, "rb") as f:
            if f.read().split(b"\0")[0].decode(errors="replace") != argv0:
                program = None  # ended, its pid another's now
    except (OSError, ValueError, KeyError):
        program = None
    tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
    found = subprocess.run(tmux + ["display-message", "-p", "#{socket_path}"],
                           capture_output=True, text=True)
    if found.returncode == 0:
        subprocess.run(tmux + ["kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        try:
            os.unlink(found.stdout.strip())
        except OSError:
            pass
    # The terminal's closing ends the program; one stuck past it is killed.
    deadline = time.monotonic() + 2
    while program and _alive(program) and time.monotonic() < deadline:
        time.sleep(POLL)
    if program and _alive(program):
        try:
            os.kill(program, signal.SIGKILL)
        except ProcessLookupError:
            pass
    shutil.rmtree(base, ignore_errors=True)


def _touch(path):
    open(path, "w").close()


def _write(path, text):
    with open(path + ".part", "w") as f:
        f.write(text)
    os.rename(path + ".part", path)


def program_from_arguments():
    """The binary named on the command line (ctest passes it), removed from
    sys.argv so that unittest sees only its own arguments."""
    if len(sys.argv) < 2:
        sys.exit("usage: %s path/to/brevinor [unittest arguments]" % sys.argv[0])
    program = sys.argv.pop(1)
    if not os.access(program, os.X_OK):
        sys.exit("not a program: %s" % program)
    if shutil.which("tmux") is None:
        sys.exit("tmux is needed for the end-to-end tests")
    return program


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--wrapper":
        _wrapper_main(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "--keeper":
        _keeper_main(sys.argv[2], sys.argv[3])
