"""Menus in a real terminal: the main menu over the title screen, a sub-menu
opened and left with Esc, its opener shown again with its selection kept, a
sub-menu left through an entry without a target, and the main menu left.

Run as: python3 test_menus.py path/to/brevinor
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402

PROGRAM = None

MAIN_MENU = (
    'HEADLINE "Main menu"\r\n'
    'SELECTION "First entry"\r\n'
    'SELECTION "More menus", more.mnu\r\n'
    'SELECTION "Leave"\r\n'
    'STATUS "[Enter] opens"\r\n'
    "POSITION 10 5\r\n"
)
SUB_MENU = (
    'HEADLINE "Sub-menu"\r\n'
    'SELECTION "Back again"\r\n'
    'SELECTION "Another one"\r\n'
    "POSITION 40 12\r\n"
)
DISK = {"brevinor.mnu": MAIN_MENU, "more.mnu": SUB_MENU, "!brevnor.1st": "Opening\r\n"}

# PC colours (foreground, background) of the menu rows.
LEGEND = {(0, 7): "k", (7, 4): "r", (6, 7): "b", (15, 1): "W", (0, 1): "s"}


def reach_main_menu(term):
    term.wait_for(lambda t: "Opening" in t.row(1), "the opening text")
    term.send("Escape")
    term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")


class Menus(unittest.TestCase):

    def test_a_sub_menu_opens_over_its_opener_and_esc_goes_back(self):
        with Session(PROGRAM, files=DISK) as term:
            reach_main_menu(term)
            term.send("Down", "Enter")
            term.wait_for(lambda t: "Sub-menu" in t.row(13), "the sub-menu")
            # The opener stays beneath, its headline brown: it was left for another screen.
            self.assertEqual(term.colours(6, 11, 6, 19, LEGEND), ["b" * 9])
            self.assertEqual(term.text(12, 40, 13, 52), ["\u2554" + "\u2550" * 11 + "\u2557",
                                                         "\u2551Sub-menu   \u2551"])
            self.assertEqual(term.cursor(), (41, 15))
            term.send("Escape")
            term.wait_for(lambda t: "Sub-menu" not in t.row(13), "the sub-menu to close")
            # The main menu is read and drawn again, its second entry still selected.
            self.assertEqual(term.colours(6, 11, 6, 21, LEGEND), ["k" * 11])
            self.assertEqual(term.colours(8, 11, 9, 21, LEGEND), ["r" * 11, "k" * 11])
            self.assertEqual(term.cursor(), (11, 9))
            self.assertEqual(term.text(13, 40, 16, 54), [" " * 15] * 4)

    def test_an_entry_without_target_leaves_the_sub_menu_and_the_last_leaves_brevinor(self):
        with Session(PROGRAM, files=DISK) as term:
            reach_main_menu(term)
            term.send("Down", "Enter")
            term.wait_for(lambda t: "Sub-menu" in t.row(13), "the sub-menu")
            term.send("Enter")  # "Back again" has no target
            term.wait_for(lambda t: "Sub-menu" not in t.row(13), "the sub-menu to close")
            self.assertEqual(term.cursor(), (11, 9))
            term.send("End", "Enter")  # "Leave" has no target: the main menu ends
            status = term.wait_exit()
            self.assertEqual(status.code, 0)
            self.assertEqual(term.pane("alternate_on"), "0")
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertEqual(rows[:3], list(harness.DEFAULT_USER_SCREEN), term.dump())

    def test_up_on_the_first_entry_beeps_and_home_does_not(self):
        with Session(PROGRAM, files=DISK, record_output=True) as term:
            reach_main_menu(term)
            bells = term.output_bytes().count(b"\x07")
            term.send("Up")
            term.wait_for(lambda t: t.output_bytes().count(b"\x07") == bells + 1, "a beep")
            term.send("Home", "Down")
            term.wait_for(lambda t: t.cursor() == (11, 9), "the second entry")
            self.assertEqual(term.output_bytes().count(b"\x07"), bells + 1)
            term.send("Escape")
            self.assertEqual(term.wait_exit().code, 0)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main(verbosity=2)
