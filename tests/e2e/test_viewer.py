"""The text viewer in a real terminal: the opening text at start, scrolling with
every key, the scroll bar as the terminal shows it, the markup colours, F1
printing to a file through BREVINOR_LPT1, and the way back to the main menu.

Run as: python3 test_viewer.py path/to/brevinor
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402

PROGRAM = None

# A document of 100 lines: 98 lines of text and the two end lines.
FIRST_LINE = "{Welcome} to the <test> disk: [keys] are grey"
TEXT_LINES = [FIRST_LINE] + ["line %d" % n for n in range(2, 99)]
OPENING_TEXT = "".join(line + "\r\n" for line in TEXT_LINES)

MAIN_MENU = (
    'HEADLINE "Main menu"\r\n'
    'SELECTION "The opening text" !brevnor.1st\r\n'
    'SELECTION "Leave"\r\n'
    "POSITION 10 5\r\n"
)
PRINTER_MENU = (
    'HEADLINE "Print on"\r\n'
    'SELECTION "LPT1, form feed"\r\n'
    'SELECTION "LPT2, form feed"\r\n'
    'SELECTION "LPT3, form feed"\r\n'
    'SELECTION "---------------"\r\n'
    'SELECTION "LPT1"\r\n'
    'SELECTION "LPT2"\r\n'
    'SELECTION "LPT3"\r\n'
    "POSITION 30 6\r\n"
)
DISK = {"brevinor.mnu": MAIN_MENU, "brevinor.lpt": PRINTER_MENU, "!brevnor.1st": OPENING_TEXT}

KEY_HELP = "F1:Print; Esc:Exit; \u25b2,\u25bc,PgUp,PgDn,Home,End:View text"
TRACK, THUMB, UP, DOWN = "\u2592", "\u2666", "\u25b2", "\u25bc"

# Colour letters by PC colours (foreground, background).
LEGEND = {(15, 1): "w", (14, 1): "y", (0, 7): "k", (4, 7): "r", (1, 7): "b", (15, 7): "g"}


def shown_line(number):
    """Line `number` of the document as the viewer shows it, markup removed."""
    if number <= 98:
        text = TEXT_LINES[number - 1]
        for c in "<>{}[]":
            text = text.replace(c, "")
        return text
    return ".End of Text." if number == 100 else ""


def wait_for_top(term, top):
    term.wait_for(lambda t: t.row(1)[:79].rstrip() == shown_line(top), "line %d on row 1" % top)


def thumb_row(top):
    return (22 * top) // 77 + 1


class Viewer(unittest.TestCase):

    def assertShowsFrom(self, term, top):
        rows = term.text_rows()
        for row in range(1, 25):
            self.assertEqual(rows[row - 1][:79].rstrip(), shown_line(top + row - 1),
                             "row %d\n%s" % (row, term.dump()))
        bar = "".join(row[79] for row in rows[:24])
        expected = [TRACK] * 24
        if top != 1:
            expected[0] = UP
        if top + 23 < 100:
            expected[23] = DOWN
        expected[thumb_row(top) - 1] = THUMB
        self.assertEqual(bar, "".join(expected), "the scroll bar at top %d" % top)
        self.assertEqual(term.colours(1, 80, 24, 80, LEGEND), ["b"] * 24)
        self.assertEqual(term.cursor(), (1, 25))

    def test_opening_text_scrolls_prints_and_leads_to_the_main_menu(self):
        printers = tempfile.mkdtemp(prefix="brevinor-lpt-")
        self.addCleanup(shutil.rmtree, printers, True)
        lpt1 = os.path.join(printers, "lpt1")
        env = {"BREVINOR_LPT1": lpt1}
        with Session(PROGRAM, files=DISK, env=env) as term:
            # The opening text comes first, before the title screen.
            term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
            self.assertEqual(term.row(25), KEY_HELP.ljust(80))
            self.assertEqual(term.colours(25, 1, 25, 52, LEGEND),
                             ["rr" + "k" * 8 + "rrr" + "k" * 7 + "r" * 22 + "k" * 10])
            self.assertShowsFrom(term, 1)

            # The markup: yellow, then white with a blinking word, black on grey,
            # and white on blue again after the closing bracket.
            self.assertEqual(term.row(1)[:40], "Welcome to the test disk: keys are grey ")
            self.assertEqual(term.colours(1, 1, 1, 31, LEGEND),
                             ["y" * 7 + "w" * 19 + "k" * 4 + "w"])
            cells = term.cells()[0]
            self.assertEqual([cell.blink for cell in cells[14:20]],
                             [False, True, True, True, True, False])

            # Every key, each checked by the rows and the scroll bar it leaves.
            # Home from top 5 and PgUp from top 4 move most rows down by several.
            for key, top in [("Down", 2), ("Up", 1), ("PgDn", 25), ("PgDn", 49), ("End", 77),
                             ("Down", 77), ("PgUp", 53), ("Up", 52), ("Home", 1),
                             ("Down", 2), ("Down", 3), ("Down", 4), ("Down", 5), ("Home", 1),
                             ("Down", 2), ("Down", 3), ("Down", 4), ("PgUp", 1)]:
                with self.subTest(key=key, top=top):
                    term.send(key)
                    wait_for_top(term, top)
                    self.assertShowsFrom(term, top)

            # F1: the printer menu over the text; its first entry prints on LPT1.
            before = term.text_rows()
            term.send("F1")
            term.wait_for(lambda t: "Print on" in t.row(7), "the printer menu")
            term.send("Enter")
            term.wait_for(lambda t: t.text_rows() == before, "the text again")
            with open(lpt1, "rb") as f:
                printed = f.read()
            self.assertEqual(printed, (OPENING_TEXT.replace("{", "").replace("}", "")
                                       .replace("<", "").replace(">", "")
                                       .replace("[", "").replace("]", "")).encode() + b"\f")

            # Esc: the title screen and the main menu, then out.
            term.send("Escape")
            term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
            term.send("Escape")
            status = term.wait_exit()
            self.assertEqual(status.code, 0)
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertEqual(rows[:3], list(harness.DEFAULT_USER_SCREEN))

    def test_a_text_opened_from_the_menu_goes_back_to_the_menu(self):
        with Session(PROGRAM, files=DISK) as term:
            term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
            term.send("Escape")
            term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
            menu = term.text_rows()
            term.send("Enter")
            term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the text from the menu")
            term.send("End")
            wait_for_top(term, 77)
            self.assertShowsFrom(term, 77)
            term.send("Escape")
            term.wait_for(lambda t: t.text_rows() == menu, "the main menu as it was")
            term.send("Escape")
            self.assertEqual(term.wait_exit().code, 0)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main(verbosity=2)
