"""Keys and the last cell of the screen in a real terminal: a status line of 80
characters fills row 25 to its last cell without scrolling the title screen,
and in the viewer Shift-F1 is a key of its own (a beep), not F1 (print).

Run as: python3 test_keys.py path/to/brevinor
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402

PROGRAM = None

# 80 characters, all that a STATUS line holds; the last one is "Z".
STATUS_80 = "Enter opens, Esc leaves; this status fills row 25 to its last cell ".ljust(79, ".") + "Z"

MAIN_MENU = (
    'HEADLINE "Main menu"\r\n'
    'SELECTION "Leave"\r\n'
    'STATUS "%s"\r\n'
    "POSITION 10 5\r\n"
) % STATUS_80
PRINTER_MENU = (
    'HEADLINE "Print on"\r\n'
    'SELECTION "LPT1, form feed"\r\n'
    'SELECTION "LPT2, form feed"\r\n'
    "POSITION 30 6\r\n"
)
OPENING_TEXT = "".join("line %d\r\n" % n for n in range(1, 31))
DISK = {"brevinor.mnu": MAIN_MENU, "brevinor.lpt": PRINTER_MENU, "!brevnor.1st": OPENING_TEXT}

BANNER_START = " brevinor \u2502 a reader"
KEY_HELP = "F1:Print; Esc:Exit;"
# PC colours (foreground, background): the status line, the title screen.
LEGEND = {(0, 7): "k", (15, 1): "W"}


def reach_main_menu(term):
    term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
    term.send("Escape")
    term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")


class StatusLine(unittest.TestCase):

    def test_a_status_of_80_characters_fills_row_25_and_nothing_scrolls(self):
        for term_name in ("tmux-256color", "screen", "xterm-256color"):
            with self.subTest(term=term_name), Session(PROGRAM, files=DISK, term=term_name) as term:
                reach_main_menu(term)
                self.assertEqual(term.row(25), STATUS_80, term.dump())
                self.assertEqual(term.colours(25, 1, 25, 80, LEGEND), ["k" * 80])
                # The title screen and the box stand where they were drawn.
                self.assertTrue(term.row(1).startswith(BANNER_START), term.dump())
                self.assertEqual(term.colours(1, 1, 1, 9, LEGEND), ["W" * 9])
                self.assertEqual(term.text(4, 10, 6, 20), [" " * 11,
                                                           "\u2554" + "\u2550" * 9 + "\u2557",
                                                           "\u2551Main menu\u2551"])
                self.assertEqual(term.cursor(), (11, 8))
                term.send("Escape")
                self.assertEqual(term.wait_exit().code, 0)


class ModifiedKeys(unittest.TestCase):

    def test_shift_f1_in_the_viewer_beeps_and_f1_opens_the_printer_menu(self):
        with Session(PROGRAM, files=DISK, record_output=True) as term:
            term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
            text = term.text_rows()
            bells = term.output_bytes().count(b"\x07")
            term.send("S-F1")
            term.wait_for(lambda t: t.output_bytes().count(b"\x07") == bells + 1, "a beep")
            self.assertEqual(term.text_rows(), text, term.dump())
            term.send("F1")
            term.wait_for(lambda t: "Print on" in t.row(7), "the printer menu")
            self.assertEqual(term.output_bytes().count(b"\x07"), bells + 1)
            term.send("Escape")
            term.wait_for(lambda t: t.text_rows() == text, "the text again")


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main(verbosity=2)
