"""Every way out of the real program stays open in a real terminal: ending
signals while a huge file is read, while a printer write waits, while a
printer command is waited for and while a terminal write is stuck; Ctrl-C
during a print, and at a printer that takes nothing; a printer that closes
mid-print; a terminal that closes with no SIGHUP sent; the printer command
cut off from the terminal; the screen while a print runs; the other signals
that end a program, a crash, Ctrl-\\ and Ctrl-Z; a terminal that cannot
address its cursor.

Run as: python3 test_ways_out.py path/to/brevinor
"""

import contextlib
import fcntl
import json
import os
import shlex
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402
from pty_terminal import (  # noqa: E402
    F1, PAGE_DOWN, PAGE_UP, OwnTerminal, blocked_in_a_write, wait_until)

PROGRAM = None

F_SETPIPE_SZ = 1031  # fcntl.F_SETPIPE_SZ, which Python 3.11 lacks on some builds

MAIN_MENU = (
    'HEADLINE "Main menu"\r\n'
    'SELECTION "Leave"\r\n'
    "POSITION 10 5\r\n"
)
PRINTER_MENU = (
    'HEADLINE "Print on"\r\n'
    'SELECTION "LPT1, form feed"\r\n'
    "POSITION 30 6\r\n"
)
# 300 lines of 60 characters: 18,600 bytes with the line ends, more than a
# small pipe holds and less than a default one.
TEXT_LINES = ["%-60s" % ("line %d of the opening text" % n) for n in range(1, 301)]
OPENING_TEXT = "".join(line + "\r\n" for line in TEXT_LINES)
PRINTED = OPENING_TEXT.encode("cp437") + b"\x0c"
DISK = {"brevinor.mnu": MAIN_MENU, "brevinor.lpt": PRINTER_MENU, "!brevnor.1st": OPENING_TEXT}

# A report on how a printer command is started, made by the first program the
# command runs: the descriptors it was given, the signal masks and session of
# the shell that runs the command, and whether it can reach a terminal.
COMMAND_REPORT = r"""
import json, os
fds = {}
for name in os.listdir("/proc/self/fd"):
    try:
        target = os.readlink("/proc/self/fd/" + name)
    except OSError:
        continue
    if not target.startswith("/proc/"):  # the listing's own
        fds[name] = target
shell = os.getppid()
masks = {}
with open("/proc/%d/status" % shell) as f:
    for line in f:
        key, _, value = line.partition(":")
        if key in ("SigBlk", "SigIgn"):
            # Signals 32 and 33 are the C library's own, which it does not let
            # a program set: they keep what the environment gave them.
            masks[key] = int(value.strip(), 16) & ~(3 << 31)
try:
    os.close(os.open("/dev/tty", os.O_WRONLY))
    tty = True
except OSError:
    tty = False
with open("report.json", "w") as f:
    json.dump({"fds": fds, "masks": masks, "sid": os.getsid(0), "shell": shell, "tty": tty}, f)
"""


def reach_opening_text(term):
    term.wait_for(lambda t: t.row(1).startswith("line 1 of the opening text"), "the opening text")


def open_printer_menu(term):
    term.send("F1")
    term.wait_for(lambda t: "Print on" in "\n".join(t.text_rows()), "the printer menu")


def bytes_read(pid):
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


FIFO_BYTES = 4096  # the least a pipe can hold


@contextlib.contextmanager
def printing_to_a_stalled_fifo():
    """The program at its opening text, LPT1 a FIFO whose reader is there but
    takes nothing, and whose buffer holds one page; yields the session and the
    reader's descriptor."""
    term = Session(PROGRAM, files=DISK, env={"BREVINOR_LPT1": "printer.fifo"})
    with stalled_fifo(term.disk) as reader, term:
        reach_opening_text(term)
        yield term, reader


@contextlib.contextmanager
def stalled_fifo(folder):
    """printer.fifo in the folder, with a reader that is there but takes
    nothing and a buffer of one page; yields the reader's descriptor."""
    fifo = os.path.join(folder, "printer.fifo")
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        fcntl.fcntl(reader, F_SETPIPE_SZ, FIFO_BYTES)
        yield reader
    finally:
        os.close(reader)


def print_until_stalled(term, reader):
    open_printer_menu(term)
    term.send("Enter")
    wait_until(lambda: unread_bytes(reader) >= FIFO_BYTES, "the FIFO to fill")


def unread_bytes(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


class WaysOut(harness.TerminalAssertions, unittest.TestCase):

    def assertEndedBySignal(self, term, number):
        status = term.wait_exit()
        self.assertEqual(status.code, 128 + number, term.dump())
        self.assertTerminalGivenBack(term, status)
        self.assertUserScreenBack(term)

    def test_ending_signals_end_a_read_of_a_huge_file(self):
        # A 50 GB sparse opening text: one line of zero bytes that takes long to read.
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                term = Session(PROGRAM, files={"brevinor.mnu": MAIN_MENU})
                with open(os.path.join(term.disk, "!brevnor.1st"), "wb") as f:
                    f.truncate(50 << 30)
                with term:
                    wait_until(lambda: bytes_read(term._pid) > 64 << 20, "the read to be underway")
                    term.kill(number)
                    self.assertEndedBySignal(term, number)

    def test_ending_signals_end_a_printer_write_that_waits(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name), printing_to_a_stalled_fifo() as (term, reader):
                print_until_stalled(term, reader)
                time.sleep(0.2)
                self.assertTrue(term.running())
                self.assertEqual(unread_bytes(reader), FIFO_BYTES)
                term.kill(number)
                self.assertEndedBySignal(term, number)

    def test_ctrl_c_at_a_printer_that_takes_nothing_gives_up_the_print(self):
        # Typed in the terminal, or sent from outside: both end the program as
        # Ctrl-C does, long before the printer's patience is out.
        for how in ("typed", "sent"):
            with self.subTest(ctrl_c=how), printing_to_a_stalled_fifo() as (term, reader):
                print_until_stalled(term, reader)
                time.sleep(0.2)
                self.assertTrue(term.running())
                pressed = time.monotonic()
                if how == "typed":
                    term.send("C-c")
                else:
                    term.kill(signal.SIGINT)
                status = term.wait_exit()
                self.assertLess(time.monotonic() - pressed, 2.0, "ended too late")
                self.assertEqual(status.code, 255, term.dump())
                self.assertEqual(unread_bytes(reader), FIFO_BYTES)
                self.assertTerminalGivenBack(term, status)
                rows = [row.rstrip() for row in term.text_rows()]
                self.assertEqual(rows[3], "^C", term.dump())
                self.assertFalse([row for row in rows if row.startswith("brevinor")], term.dump())

    def test_the_terminal_closing_ends_the_program_in_any_wait(self):
        # In the key wait, and in a printer write that waits on a full FIFO.
        for waiting in ("key", "printer"):
            with self.subTest(waiting=waiting), printing_to_a_stalled_fifo() as (term, reader):
                if waiting == "printer":
                    print_until_stalled(term, reader)
                term.close_terminal()
                status = term.wait_exit(screen=False)
                self.assertEqual(status.code, 128 + signal.SIGHUP)

    def test_a_terminal_that_closes_without_sighup_ends_a_printer_wait_at_once(self):
        # The session's leader ignores SIGHUP and stays, so no signal comes:
        # the closing is seen by the wait itself, long before the printer's
        # patience (the default minute) is out.
        term = OwnTerminal(PROGRAM, DISK, env={"BREVINOR_LPT1": "printer.fifo"})
        with stalled_fifo(term.disk) as reader, term:
            wait_until(lambda: term.shows("line 1 of the opening text"), "the opening text")
            term.send(F1)
            wait_until(lambda: term.shows("Print on"), "the printer menu")
            term.send(b"\r")
            wait_until(lambda: unread_bytes(reader) >= FIFO_BYTES, "the FIFO to fill")
            time.sleep(0.2)
            self.assertTrue(term.running())
            closed = time.monotonic()
            term.close_terminal()
            status = term.wait_exit()
            self.assertLess(time.monotonic() - closed, 2.0, "ended too late")
            self.assertEqual(status, {"code": 128 + signal.SIGHUP, "signal": None})

    def test_an_ending_signal_ends_a_terminal_write_that_is_stuck(self):
        # The terminal takes nothing (a frozen window): the pages that the
        # keys ask for fill the pty until the program's write blocks.
        with OwnTerminal(PROGRAM, DISK, read=False) as term:
            for keys in [PAGE_DOWN, PAGE_UP] * 200:
                if blocked_in_a_write(term.pid):
                    break
                term.send(keys)
                time.sleep(0.02)
            wait_until(lambda: blocked_in_a_write(term.pid), "a terminal write to block")
            time.sleep(0.2)
            self.assertTrue(blocked_in_a_write(term.pid), "the write went on")
            sent = time.monotonic()
            os.kill(term.pid, signal.SIGTERM)
            status = term.wait_exit()
            self.assertLess(time.monotonic() - sent, 1.5, "ended too late")
            self.assertEqual(status, {"code": 128 + signal.SIGTERM, "signal": None})
            self.assertEqual(term.tty_mode(), term.mode_before, "tty mode not given back")

    def test_a_printer_that_closes_mid_print_is_a_write_fault(self):
        # The FIFO's reader takes the first page of the text and goes: the
        # pipe has room, so the next write is made and meets a pipe without a
        # reader, which is a printer fault and never the end of the program
        # by SIGPIPE.
        with printing_to_a_stalled_fifo() as (term, reader):
            print_until_stalled(term, reader)
            self.assertEqual(os.read(reader, FIFO_BYTES), PRINTED[:FIFO_BYTES])
            # The FIFO's only reader closed; its number, now /dev/null's, is
            # left for the fixture to close.
            null = os.open(os.devnull, os.O_RDONLY)
            os.dup2(null, reader)
            os.close(null)
            status = term.wait_exit()
            self.assertEqual((status.code, status.signal), (160, None), term.dump())
            self.assertTerminalGivenBack(term, status)
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertTrue([row for row in rows if row.startswith("Runtime error 160 at ")],
                            term.dump())
            self.assertIn("brevinor: LPT1 (BREVINOR_LPT1=printer.fifo): device write fault", rows,
                          term.dump())

    def test_ending_signal_ends_the_wait_for_a_printer_command(self):
        # A command that takes its time, and would end once brevinor is gone;
        # brevinor kills it with its group as it ends, as every child.
        command = "|while kill -0 $PPID 2>/dev/null; do sleep 0.1; done"
        with Session(PROGRAM, files=DISK, env={"BREVINOR_LPT1": command}) as term:
            reach_opening_text(term)
            open_printer_menu(term)
            term.send("Enter")
            term.wait_for(lambda t: "Print on" not in "\n".join(t.text_rows()), "the print")
            time.sleep(0.3)
            self.assertTrue(term.running())
            term.kill(signal.SIGTERM)
            self.assertEndedBySignal(term, signal.SIGTERM)

    def test_ctrl_c_during_a_slow_print_lets_it_finish_then_ends(self):
        # The command waits before it reads: Ctrl-C comes while the text goes
        # out. Meanwhile the screen shows the viewer, not the printer menu.
        command = "|sleep 1.5; cat > printed.out"
        with Session(PROGRAM, files=DISK, env={"BREVINOR_LPT1": command}) as term:
            reach_opening_text(term)
            viewer = term.text_rows()
            open_printer_menu(term)
            term.send("Enter")
            time.sleep(0.5)
            self.assertTrue(term.running(), "the print should still be going on")
            self.assertEqual(term.text_rows(), viewer, "the screen while the print runs")
            term.send("C-c")
            status = term.wait_exit()
            self.assertEqual(status.code, 255, term.dump())
            with open(os.path.join(term.disk, "printed.out"), "rb") as f:
                self.assertEqual(f.read(), PRINTED)
            self.assertTerminalGivenBack(term, status)
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertEqual(rows[3], "^C", term.dump())

    def test_a_printer_command_is_cut_off_from_the_terminal(self):
        command = ("|python3 report.py; cat > printed.out; "
                   "printf '\\033]2;OWNED\\007' > /dev/tty || true")
        files = dict(DISK, **{"report.py": COMMAND_REPORT})
        # Started with a descriptor 3 that is not close-on-exec, as a careless
        # parent may leave it: the command gets none the less.
        folder = tempfile.mkdtemp(prefix="brevinor-launcher-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        launcher = os.path.join(folder, "launch")
        with open(launcher, "w") as f:
            f.write('#!/bin/sh\nexec 3<"$0"\nexec %s "$@"\n'
                    % shlex.quote(os.path.abspath(PROGRAM)))
        os.chmod(launcher, 0o755)
        with Session(launcher, files=files, env={"BREVINOR_LPT1": command}) as term:
            term._tmux("set-option", "-g", "set-titles", "on")
            title = term.pane("pane_title")
            reach_opening_text(term)
            self.assertEqual(os.readlink("/proc/%d/fd/3" % term._pid), launcher)
            open_printer_menu(term)
            term.send("Enter")
            term.wait_for(lambda t: "Print on" not in "\n".join(t.text_rows()), "the print")
            report_file = os.path.join(term.disk, "report.json")
            wait_until(lambda: os.path.exists(os.path.join(term.disk, "printed.out")),
                       "the command's report")
            term.settle()
            with open(report_file) as f:
                report = json.load(f)
            self.assertEqual(sorted(report["fds"]), ["0", "1", "2"], report)
            self.assertTrue(report["fds"]["0"].startswith("pipe:"), report)
            self.assertEqual(report["fds"]["1"], "/dev/null")
            # Its errors go to a pipe of their own, read for the closing remark of a fault.
            self.assertTrue(report["fds"]["2"].startswith("pipe:"), report)
            self.assertNotEqual(report["fds"]["2"], report["fds"]["0"], report)
            self.assertEqual(report["masks"], {"SigBlk": 0, "SigIgn": 0}, "signals not default")
            self.assertEqual(report["sid"], report["shell"], "not in a session of its own")
            self.assertFalse(report["tty"], "the command could open /dev/tty")
            self.assertEqual(term.pane("pane_title"), title, "the command retitled the terminal")
            with open(os.path.join(term.disk, "printed.out"), "rb") as f:
                self.assertEqual(f.read(), PRINTED)
            self.assertTrue(term.running())

    def test_the_line_naming_a_missing_file_acts_on_nothing(self):
        # A target whose name holds a terminal's title sequence.
        menu = MAIN_MENU.replace('SELECTION "Leave"', 'SELECTION "Gone" !\x1b]2;OWNED\x07.txt')
        with Session(PROGRAM, files=dict(DISK, **{"brevinor.mnu": menu})) as term:
            term._tmux("set-option", "-g", "set-titles", "on")
            title = term.pane("pane_title")
            reach_opening_text(term)
            term.send("Escape")
            term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
            term.send("Enter")
            status = term.wait_exit()
            self.assertEqual(status.code, 2)
            self.assertEqual(term.pane("pane_title"), title, "the file's name retitled the terminal")
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertIn("brevinor: !\\x1B]2;OWNED\\x07.txt (opened from brevinor.mnu): "
                          "file not found", rows, term.dump())

    def test_other_ending_signals_give_the_terminal_back(self):
        # The real-time ones too, from the first the C library leaves to
        # programs to the last.
        for number in (signal.SIGUSR1, signal.SIGALRM, signal.SIGQUIT, signal.SIGUSR2,
                       signal.SIGRTMIN, signal.SIGRTMAX):
            with self.subTest(signal=number.name), Session(PROGRAM, files=DISK) as term:
                reach_opening_text(term)
                term.kill(number)
                self.assertEndedBySignal(term, number)

    def test_a_crash_gives_the_terminal_back_and_dies_by_its_signal(self):
        for number in (signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=number.name), Session(PROGRAM, files=DISK) as term:
                reach_opening_text(term)
                term.kill(number)
                status = term.wait_exit()
                self.assertEqual(status.signal, number, term.dump())
                self.assertTerminalGivenBack(term, status)

    def test_ctrl_backslash_is_a_key(self):
        with Session(PROGRAM, files=DISK) as term:
            reach_opening_text(term)
            term.send("C-\\")
            term.settle()
            self.assertTrue(term.running(), "Ctrl-\\ ended the program")
            term.send("Escape")
            term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
            term.send("Escape")
            status = term.wait_exit()
            self.assertEqual(status.code, 0)
            self.assertTerminalGivenBack(term, status)

    def test_ctrl_z_suspends_and_the_modes_come_back_after_fg(self):
        with Session(PROGRAM, files=DISK, job_control=True) as term:
            reach_opening_text(term)
            viewer = term.text_rows()
            term.send("C-z")
            wait_until(lambda: process_state(term._pid) == "T", "the program to stop")
            # Stopped, it has given the terminal back.
            wait_until(lambda: term.pane("alternate_on") == "0", "the normal screen")
            self.assertEqual(term.pane("keypad_cursor_flag"), "0")
            self.assertEqual(term.pane("cursor_flag"), "1")
            os.kill(term._pid, signal.SIGCONT)
            term.wait_for(lambda t: t.pane("alternate_on") == "1" and t.text_rows() == viewer,
                          "the viewer repainted")
            self.assertEqual(term.pane("keypad_cursor_flag"), "1", "cursor key mode not sent again")
            term.send("Down")
            term.wait_for(lambda t: t.row(1).startswith("line 2 of"), "Down after fg")

    def test_a_terminal_without_cursor_addressing_is_refused_untouched(self):
        with Session(PROGRAM, files=DISK, term="dumb", record_output=True) as term:
            status = term.wait_exit()
            self.assertEqual(status.code, 1)
            output = term.output_bytes()
            self.assertNotIn(b"\x1b", output, output)
            lines = [line for line in output.decode().split("\r\n") if line.startswith("brevinor")]
            self.assertEqual(len(lines), 1, output)
            self.assertIn('"dumb"', lines[0])
            self.assertIn("cursor", lines[0])


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main()
