"""The program in a real terminal: the title screen under the main menu, every
way out giving the terminal back, Ctrl-C, signals, a terminal too small, the
monochrome display, eight colours, line drawing without UTF-8, and what goes
out on the wire for one key; and that the harness leaves no wrapper behind,
nor anything at all of a test killed for running out of time.

Run as: python3 test_foundation.py path/to/brevinor
"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402
import leftovers  # noqa: E402

PROGRAM = None

BANNER = " brevinor \u2502 a reader for the documents on this disk          Esc leaves a menu "

MAIN_MENU = (
    'HEADLINE "Main menu"\r\n'
    'SELECTION "First entry"\r\n'
    'SELECTION "Leave"\r\n'
    'STATUS "Press [Esc] to leave. Caf\u00e9"\r\n'
    "POSITION 10 5\r\n"
)
OPENING_TEXT = "OPENING TEXT of the test disk\r\n"
DISK = {"brevinor.mnu": MAIN_MENU, "!brevnor.1st": OPENING_TEXT}

# The box of MAIN_MENU: columns 10 to 22, rows 5 to 10, its shadow to row 11.
MENU_ROWS = [
    "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557  ",
    "\u2551Main menu  \u2551\u2593\u2593",
    "\u2560\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2563\u2593\u2593",
    "\u2551First entry\u2551\u2593\u2593",
    "\u2551Leave      \u2551\u2593\u2593",
    "\u255a\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u255d\u2593\u2593",
    " \u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593",
]
SELECTED_ENTRY_CURSOR = {1: (11, 8), 2: (11, 9)}

# Colour letters by PC colours (foreground, background).
LEGEND = {(15, 1): "W", (6, 7): "b", (0, 7): "k", (7, 4): "r", (0, 1): "s", (4, 7): "R"}


def reach_main_menu(term):
    """Waits for the main menu; leaves the opening text first where the
    program shows one."""
    def shown(t):
        screen = "\n".join(t.text_rows())
        return "Main menu" in screen or "OPENING TEXT" in screen
    term.wait_for(shown, "the opening text or the main menu")
    if "OPENING TEXT" in "\n".join(term.text_rows()):
        term.send("Escape")
    term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")


def leave_main_menu(term):
    term.send("Escape")
    return term.wait_exit()


class Foundation(harness.TerminalAssertions, unittest.TestCase):

    def test_title_screen_under_the_main_menu(self):
        with Session(PROGRAM, files=DISK) as term:
            reach_main_menu(term)
            self.assertEqual(term.pane("alternate_on"), "1")
            self.assertEqual(term.row(1), BANNER + " ")
            self.assertEqual(len(BANNER), 79)
            # The title screen is white on blue wherever the menu leaves it.
            self.assertEqual(term.colours(1, 1, 4, 80, LEGEND), ["W" * 80] * 4)
            self.assertEqual(term.colours(5, 1, 24, 9, LEGEND), ["W" * 9] * 20)
            self.assertEqual(term.colours(12, 1, 24, 80, LEGEND), ["W" * 80] * 13)
            self.assertEqual(term.text(5, 10, 11, 24), MENU_ROWS)
            self.assertEqual(term.colours(5, 10, 11, 24, LEGEND), [
                "bbbbbbbbbbbbbWW",
                "bkkkkkkkkkkkbss",
                "bbbbbbbbbbbbbss",
                "bkkkkkkkkkkkbss",
                "brrrrrrrrrrrbss",
                "bbbbbbbbbbbbbss",
                "Wssssssssssssss",
            ])
            self.assertEqual(term.row(25).rstrip(), "Press Esc to leave. Caf\u00e9")
            self.assertEqual(term.colours(25, 1, 25, 24, LEGEND), ["kkkkkkRRR" + "k" * 15])
            self.assertEqual(term.cursor(), SELECTED_ENTRY_CURSOR[1])
            self.assertEqual(term.pane("cursor_flag"), "1")

    def test_keys_move_the_selection(self):
        with Session(PROGRAM, files=DISK) as term:
            reach_main_menu(term)
            term.send("Down")
            term.wait_for(lambda t: t.cursor() == SELECTED_ENTRY_CURSOR[2], "the second entry")
            self.assertEqual(term.colours(8, 11, 9, 21, LEGEND), ["r" * 11, "k" * 11])
            term.send("Up")
            term.wait_for(lambda t: t.cursor() == SELECTED_ENTRY_CURSOR[1], "the first entry")

    def test_leaving_the_main_menu_gives_the_users_screen_back(self):
        with Session(PROGRAM, files=DISK) as term:
            reach_main_menu(term)
            status = leave_main_menu(term)
            self.assertEqual(status.code, 0)
            self.assertTerminalGivenBack(term, status)
            self.assertUserScreenBack(term)

    def test_ctrl_c_ends_with_255_and_leaves_caret_c(self):
        with Session(PROGRAM, files=DISK) as term:
            reach_main_menu(term)
            term.send("C-c")
            status = term.wait_exit()
            self.assertEqual(status.code, 255)
            self.assertTerminalGivenBack(term, status)
            self.assertUserScreenBack(term, then=["^C"])

    def test_sigterm_and_sighup_give_the_terminal_back(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name), Session(PROGRAM, files=DISK) as term:
                reach_main_menu(term)
                term.kill(number)
                status = term.wait_exit()
                self.assertEqual(status.code, 128 + number)
                self.assertTerminalGivenBack(term, status)
                self.assertUserScreenBack(term)

    def test_a_run_time_error_is_reported_after_the_terminal_is_back(self):
        # No main menu on the disk: error 2 once the title screen is up.
        with Session(PROGRAM, files={"!brevnor.1st": OPENING_TEXT}) as term:
            if "OPENING TEXT" in "\n".join(term.settle()):
                term.send("Escape")
            status = term.wait_exit()
            self.assertEqual(status.code, 2)
            self.assertTerminalGivenBack(term, status)
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertRegex(rows[len(harness.DEFAULT_USER_SCREEN)],
                             r"^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$", term.dump())

    def test_too_small_terminal_asks_to_enlarge_then_follows_the_resize(self):
        with Session(PROGRAM, files=DISK, size=(60, 20)) as term:
            term.wait_for(lambda t: "Enlarge" in t.row(2), "the request to enlarge")
            self.assertEqual([row.rstrip() for row in term.text_rows()[:3]],
                             ["brevinor needs a terminal of at least 80 x 25; this one is",
                              "60 x 20. Enlarge it, or press q or Esc to leave.", ""])
            self.assertEqual(term.pane("cursor_flag"), "0")
            # Keys typed meanwhile are dropped, but for the two that leave.
            term.send("Enter")
            term.send("x")
            term.send("Down")
            term.settle()
            term.resize(80, 25)
            reach_main_menu(term)
            self.assertTrue(term.running())
            self.assertEqual(term.row(1), BANNER + " ")
            self.assertEqual(term.cursor(), SELECTED_ENTRY_CURSOR[1])
            term.resize(70, 25)
            term.wait_for(lambda t: "Enlarge" in "".join(t.text_rows()[:2]),
                          "the request to enlarge again")
            self.assertIn("this one is 70 x 25.", term.row(1))
            term.resize(100, 30)
            term.wait_for(lambda t: t.row(1).startswith(BANNER), "the title again")
            self.assertEqual(leave_main_menu(term).code, 0)
            # (What tmux 3.3 shows of the user's screen after a resize during the
            # alternate screen is tmux's own affair: it reflows it wrongly.)

    def test_too_small_terminal_says_how_to_leave_and_its_keys_leave(self):
        # 80 x 24 is where most terminals open; 40 x 10 has room for the
        # request only on more lines than one.
        notices = {
            (80, 24): ["brevinor needs a terminal of at least 80 x 25; this one is 80 x 24. Enlarge it,",
                       "or press q or Esc to leave."],
            (40, 10): ["brevinor needs a terminal of at least 80",
                       "x 25; this one is 40 x 10. Enlarge it,",
                       "or press q or Esc to leave."],
        }
        for size, lines in notices.items():
            for key in ("q", "Escape"):
                with self.subTest(size=size, key=key), \
                        Session(PROGRAM, files=DISK, size=size) as term:
                    term.wait_for(lambda t: "leave." in "".join(t.text_rows()), "the request")
                    rows = [row.rstrip() for row in term.text_rows()]
                    self.assertEqual(rows[:len(lines) + 1], lines + [""])
                    term.send(key)
                    status = term.wait_exit()
                    self.assertEqual(status.code, 255)  # as Ctrl-C leaves
                    self.assertTerminalGivenBack(term, status)

    def test_monochrome_display_shows_no_colours(self):
        for env in ({"BREVINOR_DISPLAY": "mono"}, {"NO_COLOR": "1"}):
            with self.subTest(env=env), Session(PROGRAM, files=DISK, env=env) as term:
                reach_main_menu(term)
                cells = term.cells()
                coloured = [(r + 1, c + 1) for r, row in enumerate(cells) for c, cell in enumerate(row)
                            if cell.fg is not None or cell.bg is not None]
                self.assertEqual(coloured, [], "cells with colours")
                # White on blue is intense; black on grey is reverse video.
                self.assertTrue(all(cell.bold and not cell.reverse for cell in cells[0]))
                self.assertTrue(all(cell.reverse for cell in cells[24][:18]))
                self.assertTrue(all(cell.reverse for cell in cells[7][10:21]), "selected entry")
                self.assertFalse(any(cell.reverse for cell in cells[8][10:21]), "other entry")
                self.assertEqual(term.row(25).rstrip(), "Press Esc to leave. Caf\u00e9")

    def test_color_wins_over_no_color(self):
        with Session(PROGRAM, files=DISK, env={"NO_COLOR": "1", "BREVINOR_DISPLAY": "color"}) as term:
            reach_main_menu(term)
            self.assertEqual(term.colours(1, 1, 1, 80, LEGEND), ["W" * 80])

    def test_eight_colour_terminal_shows_bright_colours_bold(self):
        with Session(PROGRAM, files=DISK, term="screen") as term:
            reach_main_menu(term)
            first = term.cells()[0][0]
            self.assertEqual((first.fg, first.bg, first.bold), (7, 4, True))
            self.assertEqual(term.colours(1, 1, 4, 80, LEGEND), ["W" * 80] * 4)
            self.assertEqual(term.colours(8, 10, 9, 22, LEGEND), ["bkkkkkkkkkkkb", "brrrrrrrrrrrb"])

    def test_line_drawing_without_a_utf8_locale(self):
        with Session(PROGRAM, files=DISK, locale="C") as term:
            reach_main_menu(term)
            self.assertEqual(term.row(1), BANNER + " ")
            # The terminal's line drawing has single lines only.
            self.assertEqual(term.text(5, 10, 7, 22), [
                "\u250c" + "\u2500" * 11 + "\u2510",
                "\u2502Main menu  \u2502",
                "\u251c" + "\u2500" * 11 + "\u2524",
            ])
            # What neither the locale nor the line drawing can show is a "?".
            self.assertEqual(term.row(25).rstrip(), "Press Esc to leave. Caf?")

    def test_a_beep_reaches_the_terminal_as_bel(self):
        with Session(PROGRAM, files=DISK, record_output=True) as term:
            reach_main_menu(term)
            bells = term.output_bytes().count(b"\x07")
            term.send("Up")  # already on the first entry
            term.wait_for(lambda t: t.output_bytes().count(b"\x07") == bells + 1, "one beep")
            term.send("F5")  # no menu key
            term.wait_for(lambda t: t.output_bytes().count(b"\x07") == bells + 2, "another beep")
            self.assertEqual(term.cursor(), SELECTED_ENTRY_CURSOR[1])

    def test_one_key_sends_only_what_changed(self):
        with Session(PROGRAM, files=DISK, record_output=True) as term:
            reach_main_menu(term)
            whole_screen = len(term.output_bytes())
            term.send("Down")
            term.wait_for(lambda t: t.cursor() == SELECTED_ENTRY_CURSOR[2], "the second entry")
            one_key = len(term.output_bytes()) - whole_screen
            # Two labels change colours; the rest of the screen is not sent again.
            self.assertLess(one_key, 300)
            self.assertGreater(whole_screen, 2000)
            self.assertEqual(leave_main_menu(term).code, 0)


class Harness(unittest.TestCase):
    """The harness itself: a pane closed leaves no wrapper behind."""

    def test_a_pane_closed_before_the_program_starts_takes_its_wrapper(self):
        # A test that gives up early (a failed start, a timeout) closes the
        # pane while the wrapper still waits to start the program.
        term = Session(PROGRAM, files=DISK)
        try:
            term.start(run=False)
            wrapper = int(term.pane("pane_pid"))
        finally:
            term.close()
        deadline = time.monotonic() + 10
        while alive(wrapper) and time.monotonic() < deadline:
            time.sleep(0.05)
        if alive(wrapper):
            os.kill(wrapper, signal.SIGKILL)
            self.fail("the wrapper lived on after its pane was closed")


HUNG_TEST = """
import os, sys, time
sys.path.insert(0, %r)
from harness import Session
with Session(%r, files={"brevinor.mnu": %r, "!brevnor.1st": %r}) as term:
    term.wait_for(lambda t: "OPENING TEXT" in "\\n".join(t.text_rows()), "the opening text")
    print(term.base, flush=True)
    time.sleep(600)  # the test hangs, until its time runs out
"""


def descendants(pid):
    """The processes below pid, found by their parents, as ctest finds them."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(name))
    found, waiting = [], [pid]
    while waiting:
        for child in children.get(waiting.pop(), []):
            found.append(child)
            waiting.append(child)
    return found


class TimedOut(unittest.TestCase):
    """A test that runs out of time leaves nothing behind: not its tmux server,
    the wrapper, the program nor its folders."""

    def test_a_test_killed_for_its_time_leaves_nothing_behind(self):
        here = os.path.dirname(os.path.abspath(__file__))
        script = HUNG_TEST % (here, os.path.abspath(PROGRAM), MAIN_MENU, OPENING_TEXT)
        # ctest's timeout kills the test's process and every process below it;
        # a newer ctest may send SIGTERM to the test first.
        for how in ("SIGKILL to the test and its children", "SIGTERM to the test"):
            with self.subTest(how):
                mark = "timed-out-%d-%s" % (os.getpid(), how.split()[0])
                env = dict(os.environ, **{harness.RUN_MARK: mark})
                test = subprocess.Popen([sys.executable, "-c", script], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
                try:
                    self.ends_leaving_nothing(test, mark, how.startswith("SIGKILL"))
                finally:
                    # Whatever happened above, this test leaves nothing either.
                    for pid in [test.pid] + descendants(test.pid) + list(leftovers.marked(mark)):
                        try:
                            os.kill(pid, signal.SIGKILL)
                        except ProcessLookupError:
                            pass
                    test.wait()
                    test.stdout.close()

    def ends_leaving_nothing(self, test, mark, tree):
        base = test.stdout.readline().strip()
        self.assertTrue(base and os.path.isdir(base), "the hung test did not start")
        self.assertTrue(leftovers.marked(mark))
        if tree:
            for pid in [test.pid] + descendants(test.pid):
                os.kill(pid, signal.SIGKILL)
        else:
            test.send_signal(signal.SIGTERM)
        test.wait()
        # The keeper ends the processes first, then takes the folders away.
        deadline = time.monotonic() + 10
        while (leftovers.marked(mark) or os.path.exists(base)) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(leftovers.marked(mark), {})
        self.assertFalse(os.path.exists(base), base)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main(verbosity=2)
