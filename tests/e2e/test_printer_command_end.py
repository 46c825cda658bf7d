"""A printer command that takes the whole text and never ends, on the real
program in tmux: brevinor gives it one patience (the printer's minute) from
its last take and no more, kills it with its processes and ends with a write
fault; Ctrl-C while it waits gives the print up at once and ends as Ctrl-C
does, the command killed too. The command's processes are checked by the
pids they write, never by name.

The first test waits out the real minute; it is a file of its own so that it
runs beside the others.

Run as: python3 test_printer_command_end.py path/to/brevinor
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
from pty_terminal import wait_until  # noqa: E402
import harness  # noqa: E402

PROGRAM = None

PATIENCE = 60  # seconds: the printer's patience that brevinor(1) states
OPENING_TEXT = "".join("line %d of the opening text\r\n" % n for n in range(1, 31))
DISK = {
    "brevinor.mnu": 'HEADLINE "Main menu"\r\nSELECTION "Leave"\r\n',
    "brevinor.lpt": 'HEADLINE "Print on"\r\nSELECTION "LPT1, form feed"\r\nPOSITION 30 6\r\n',
    "!brevnor.1st": OPENING_TEXT,
}
# The shell writes its pid and starts a child in its group that writes its own;
# the shell takes the text and then sleeps without end.
COMMAND = ("|echo $$ > shell.pid; sh -c 'echo $$ > child.pid; exec sleep 400' & "
           "cat >/dev/null; exec sleep 400")


def pid_in(folder, name):
    """The pid written into the file, once the whole line is there."""
    path = os.path.join(folder, name)

    def written():
        try:
            with open(path) as f:
                return f.read().endswith("\n")
        except OSError:
            return False
    wait_until(written, name)
    with open(path) as f:
        return int(f.read())


def running(pid):
    """Whether the pid is a live process; a zombie waiting for its reaper is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def sleeping(pid):
    """Whether the process has become the sleep: it has taken the whole text."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().split(b"\0")[0] == b"sleep"
    except OSError:
        return False


class PrinterCommandEnd(harness.TerminalAssertions, unittest.TestCase):

    def print_text(self, term):
        """Prints the opening text on LPT1; the shell's and its child's pids,
        once the shell has the whole text."""
        term.wait_for(lambda t: t.row(1).startswith("line 1 of the opening text"),
                      "the opening text")
        term.send("F1")
        term.wait_for(lambda t: "Print on" in "\n".join(t.text_rows()), "the printer menu")
        term.send("Enter")
        shell, child = pid_in(term.disk, "shell.pid"), pid_in(term.disk, "child.pid")
        self.addCleanup(self.kill_left, shell, child)
        wait_until(lambda: sleeping(shell), "the command to take the text")
        return shell, child

    @staticmethod
    def kill_left(*pids):
        for pid in pids:
            if running(pid):
                os.kill(pid, signal.SIGKILL)

    def assertGone(self, *pids):
        for pid in pids:
            wait_until(lambda: not running(pid), "process %d to go" % pid, timeout=5)

    def test_a_command_that_does_not_end_is_killed_after_one_patience(self):
        with Session(PROGRAM, files=DISK, env={"BREVINOR_LPT1": COMMAND}) as term:
            shell, child = self.print_text(term)
            printed = time.monotonic()
            status = term.wait_exit(timeout=PATIENCE * 2)
            waited = time.monotonic() - printed
            self.assertEqual(status.code, 160, term.dump())
            self.assertTerminalGivenBack(term, status)
            # One patience, not one more after the first look saw the text taken.
            self.assertGreater(waited, PATIENCE - 5)
            self.assertLess(waited, PATIENCE * 5 / 3, "more than one patience")
            self.assertGone(shell, child)
            self.assertIn("brevinor: LPT1 (BREVINOR_LPT1=" + COMMAND + "): device write fault; "
                          "the command was still running and was killed, and wrote nothing on "
                          "its standard error", "".join(term.text_rows()), term.dump())

    def test_ctrl_c_while_the_command_does_not_end_gives_up_the_print(self):
        # Typed in the terminal, or sent from outside; long before the patience.
        for how in ("typed", "sent"):
            with self.subTest(ctrl_c=how), Session(PROGRAM, files=DISK,
                                                   env={"BREVINOR_LPT1": COMMAND}) as term:
                shell, child = self.print_text(term)
                time.sleep(0.2)
                self.assertTrue(term.running())
                if how == "typed":
                    term.send("C-c")
                else:
                    term.kill(signal.SIGINT)
                status = term.wait_exit()
                self.assertEqual(status.code, 255, term.dump())
                self.assertTerminalGivenBack(term, status)
                rows = [row.rstrip() for row in term.text_rows()]
                self.assertIn("^C", rows, term.dump())
                self.assertFalse([row for row in rows if row.startswith("brevinor")], term.dump())
                self.assertGone(shell, child)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main()
