"""The real brevinor on a pty of the test's own, with no tmux between: for
what tmux cannot show, a terminal that stops reading (the program's writes
block) and a terminal that closes while the leader of the program's session
ignores SIGHUP and stays (no signal reaches the program).

    with OwnTerminal(program, files={"brevinor.mnu": MENU}) as term:
        wait_until(lambda: term.shows("Main menu"), "the main menu")
        term.close_terminal()
        status = term.wait_exit()
"""

import fcntl
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

import harness


def wait_until(condition, what, timeout=harness.DEFAULT_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(harness.POLL)
    raise harness.TestFailure("waited in vain for " + what)


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


# The leader of the program's session on a pty of the test's own: it ignores
# SIGHUP and stays until the program has ended, as a login shell that
# outlives a hangup does, so that a closing terminal reaches the program only
# as a terminal gone, never as a signal. It writes the program's pid and then
# how it ended into the control folder.
SESSION_LEADER = r"""
import json, os, signal, subprocess, sys
signal.signal(signal.SIGHUP, signal.SIG_IGN)
control = sys.argv[1]
def write(name, text):
    with open(os.path.join(control, name + ".part"), "w") as f:
        f.write(text)
    os.rename(os.path.join(control, name + ".part"), os.path.join(control, name))
child = subprocess.Popen(sys.argv[2:],
                         preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_DFL))
write("pid", str(child.pid))
code = child.wait()
write("status", json.dumps({"code": code if code >= 0 else None,
                            "signal": -code if code < 0 else None}))
"""

PAGE_DOWN, PAGE_UP, F1 = b"\x1b[6~", b"\x1b[5~", b"\x1bOP"  # xterm's, in keypad mode


class OwnTerminal:
    """The program on a pty of the test's own, 80 x 25, with no tmux between:
    the test chooses whether the terminal is read (read=True: all the output
    is taken and kept) and when it closes. The pty's slave stays open here, so
    that its tty mode can be read after the program has ended."""

    def __init__(self, program, files, env=None, read=True):
        self.base = tempfile.mkdtemp(prefix="brevinor-pty-")
        self.disk = os.path.join(self.base, "disk")
        self.control = os.path.join(self.base, "control")
        os.mkdir(self.disk)
        os.mkdir(self.control)
        for name, content in files.items():
            with open(os.path.join(self.disk, name), "wb") as f:
                f.write(content.encode("cp437"))
        self.env = {k: v for k, v in os.environ.items() if k not in harness._CLEARED_VARIABLES}
        self.env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        self.env.update(env or {})
        self.program, self.read = os.path.abspath(program), read
        self.master = self.slave = None
        self.mode_before = None  # the tty mode before the program started
        self.leader, self.pid = None, None
        self.output = bytearray()
        self._reading = False
        self._reader = None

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

    def start(self):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.mode_before = termios.tcgetattr(self.slave)

        def lead_a_session():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.leader = subprocess.Popen(
            [sys.executable, "-c", SESSION_LEADER, self.control, self.program],
            stdin=self.slave, stdout=self.slave, stderr=self.slave, cwd=self.disk, env=self.env,
            preexec_fn=lead_a_session)
        if self.read:
            self._reading = True
            self._reader = threading.Thread(target=self._take_output, daemon=True)
            self._reader.start()
        pid_file = os.path.join(self.control, "pid")
        wait_until(lambda: os.path.exists(pid_file), "the program to start")
        with open(pid_file) as f:
            self.pid = int(f.read())

    def _take_output(self):
        # Never blocked in a read: a read under way would keep the master open.
        while self._reading:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.output += chunk

    def shows(self, text):
        return text.encode() in self.output

    def send(self, keys):
        os.write(self.master, keys)

    def close_terminal(self):
        """Closes the pty's master, as a closed terminal window does."""
        self._stop_reading()
        os.close(self.master)
        self.master = None

    def _stop_reading(self):
        self._reading = False
        if self._reader:
            self._reader.join()
            self._reader = None

    def running(self):
        try:
            return process_state(self.pid) != "Z"
        except (FileNotFoundError, ProcessLookupError, IndexError):
            return False

    def wait_exit(self, timeout=harness.DEFAULT_TIMEOUT):
        """How the program ended: {"code": ..., "signal": ...}."""
        status_file = os.path.join(self.control, "status")
        wait_until(lambda: os.path.exists(status_file), "the program to end", timeout)
        with open(status_file) as f:
            return json.load(f)

    def tty_mode(self):
        return termios.tcgetattr(self.slave)

    def close(self):
        self._stop_reading()
        if self.pid and self.running():
            os.kill(self.pid, signal.SIGKILL)
        if self.leader:
            try:
                self.leader.wait(timeout=harness.DEFAULT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.leader.kill()
                self.leader.wait()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = None
        shutil.rmtree(self.base, ignore_errors=True)


def blocked_in_a_write(pid):
    """Whether the process sleeps in write(2) on a terminal that takes nothing."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            wchan = f.read()
    except OSError:
        return False
    return process_state(pid) == "S" and ("tty_write" in wchan or "wait_woken" in wchan)
