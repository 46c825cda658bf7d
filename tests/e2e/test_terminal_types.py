"""The screen update on other terminfo entries in the same emulator: the pane's
TERM is tmux-256color, screen, screen-256color or linux (8 colours; no bce but
on linux; linux has no alternate screen; other line drawing and erases), and for the same keys every
cell of the screen (character, colours as PC colours, reverse, underline,
blink) is the one the viewer's and menu's screen must show, checked against
the rows the viewer must show and against the run on tmux-256color. Where
there is no alternate screen (linux, vt100) the cursor is left on the bottom
row, below the program's rows.

Run as: python3 test_terminal_types.py path/to/brevinor
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402
import test_viewer  # noqa: E402

PROGRAM = None

KEYS = [("Down", 2), ("Down", 3), ("Up", 2), ("PgDn", 26), ("End", 77), ("PgUp", 53),
        ("Up", 52), ("Home", 1), ("Down", 2)]

# Lines long enough that the viewer's keys move the rows on the terminal by
# scrolling rather than writing them again.
def wide_line(number):
    return "%03d %s" % (number, " ".join("word%d" % (number * 7 + n) for n in range(9)))


WIDE_DISK = dict(test_viewer.DISK)
WIDE_DISK["!brevnor.1st"] = "".join(wide_line(n) + "\r\n" for n in range(1, 99))
WIDE_KEYS = [("Down", 2), ("Down", 3), ("Up", 2), ("PgDn", 26), ("PgUp", 2)]


def look(cell):
    """What a cell shows: a blank shows no foreground, bold or blink."""
    fg, bg = cell.pc_colours()
    if cell.char == " " and not cell.reverse:
        return (" ", None, bg, False, cell.underline)
    return (cell.char, fg, bg, cell.blink, cell.underline, cell.reverse)


def screens(term):
    """The screen after each key of a viewer and menu session."""
    shown = []
    term.wait_for(lambda t: t.row(25).startswith(test_viewer.KEY_HELP), "the opening text")
    shown.append(("start", [[look(c) for c in row] for row in term.cells()], term.cursor()))
    for key, top in KEYS:
        term.send(key)
        test_viewer.wait_for_top(term, top)
        term.settle()
        shown.append((key, [[look(c) for c in row] for row in term.cells()], term.cursor()))
    term.send("Escape")
    term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
    term.settle()
    shown.append(("menu", [[look(c) for c in row] for row in term.cells()], term.cursor()))
    term.send("Down")
    term.wait_for(lambda t: t.cursor() != shown[-1][2], "the selection moved")
    term.settle()
    shown.append(("menu Down", [[look(c) for c in row] for row in term.cells()], term.cursor()))
    return shown


def trimmed(row):
    """A row without its trailing blanks: tmux's capture does not report the
    background of blanks that an erase left at the end of a row (linux has
    bce); the erases are checked against the model terminal of the unit tests."""
    end = len(row)
    while end and row[end - 1][0] == " " and len(row[end - 1]) == 5:
        end -= 1
    return row[:end]


class TerminalTypes(harness.TerminalAssertions, unittest.TestCase):

    assertShowsFrom = test_viewer.Viewer.assertShowsFrom

    def session(self, term_type):
        with Session(PROGRAM, files=test_viewer.DISK, term=term_type) as term:
            shown = screens(term)
            term.send("Escape")
            status = term.wait_exit()
            self.assertEqual(status.code, 0)
            return shown

    def test_every_terminal_type_shows_the_same_cells(self):
        reference = self.session("tmux-256color")
        for term_type in ("screen", "screen-256color", "linux"):
            with self.subTest(term=term_type):
                shown = self.session(term_type)
                for (key, expected, cursor), (_, cells, at) in zip(reference, shown):
                    for row in range(25):
                        self.assertEqual(trimmed(cells[row]), trimmed(expected[row]),
                                         "%s: after %s, row %d" % (term_type, key, row + 1))
                    self.assertEqual(at, cursor, "%s: the cursor after %s" % (term_type, key))

    def test_the_viewer_rows_on_eight_colours_without_bce(self):
        for term_type in ("screen", "linux"):
            with self.subTest(term=term_type):
                with Session(PROGRAM, files=test_viewer.DISK, term=term_type) as term:
                    term.wait_for(lambda t: t.row(25).startswith(test_viewer.KEY_HELP),
                                  "the opening text")
                    self.assertShowsFrom(term, 1)
                    for key, top in KEYS:
                        term.send(key)
                        test_viewer.wait_for_top(term, top)
                        self.assertShowsFrom(term, top)
                    term.send("Escape")
                    term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
                    term.send("Escape")
                    status = term.wait_exit()
                    self.assertEqual(status.code, 0)
                    self.assertTerminalGivenBack(term, status)

    def test_without_an_alternate_screen_the_cursor_ends_below_the_program(self):
        # The shell's prompt comes where the cursor is left: on the bottom row,
        # at its start, overwriting none of the program's rows above.
        for term_type in ("linux", "vt100"):
            with self.subTest(term=term_type), \
                    Session(PROGRAM, files=test_viewer.DISK, term=term_type) as term:
                term.wait_for(lambda t: t.row(25).startswith(test_viewer.KEY_HELP), "the opening text")
                term.send("Escape")
                term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
                term.send("Escape")
                status = term.wait_exit()
                self.assertEqual(status.code, 0)
                self.assertEqual(term.pane("alternate_on"), "0")
                self.assertEqual(term.cursor(), (1, 25))
                self.assertEqual(term.pane("cursor_flag"), "1")

    def test_past_the_eightieth_column_the_terminal_keeps_its_own_colours(self):
        # tmux fills the rows a scroll brings in with the current background,
        # whatever its entry says about bce: the columns beyond the program's
        # 80 must stay blank in the terminal's own colours after every key, as
        # a client attached to the session draws them.
        for width in (81, 100):
            with self.subTest(width=width), \
                    Session(PROGRAM, files=WIDE_DISK, size=(width, 25)) as term, \
                    harness.AttachedClient(term) as client:
                term.wait_for(lambda t: t.row(25).startswith(test_viewer.KEY_HELP),
                              "the opening text")

                def assertStripPlain(after):
                    term.settle()
                    for number, row in enumerate(client.cells(), 1):
                        for column, cell in enumerate(row[80:], 81):
                            self.assertEqual((cell.char, cell.bg, cell.reverse), (" ", None, False),
                                             "after %s, row %d column %d" % (after, number, column))

                assertStripPlain("start")
                for key, top in WIDE_KEYS:
                    term.send(key)
                    term.wait_for(lambda t: t.row(1).startswith(wide_line(top)), "line %d" % top)
                    assertStripPlain(key)
                term.send("Escape")
                term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
                term.send("Enter")
                term.wait_for(lambda t: t.row(25).startswith(test_viewer.KEY_HELP), "the text")
                assertStripPlain("Enter")
                term.send("Down")
                term.wait_for(lambda t: t.row(1).startswith(wide_line(2)), "line 2")
                assertStripPlain("Down in the text opened from the menu")
                term.send("Escape")
                term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
                term.send("Escape")
                self.assertEqual(term.wait_exit().code, 0)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    test_viewer.PROGRAM = PROGRAM
    unittest.main(verbosity=2)
