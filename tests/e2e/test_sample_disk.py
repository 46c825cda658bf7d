"""A reader's walk through the sample disk in a real terminal: the opening
text, the main menu, a sub-menu, a text scrolled with the keys, printed to a
file on LPT1, then back through the menus and out.

Run as: python3 test_sample_disk.py path/to/brevinor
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
SOURCE = os.environ.get("BREVINOR_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
KEY_HELP = "F1:Print; Esc:Exit; \u25b2,\u25bc,PgUp,PgDn,Home,End:View text"
MARKUP = b"<>{}[]"


def sample_disk():
    folder = os.path.join(SOURCE, "disk")
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def thumb(term):
    """The scroll bar's thumb row, or None."""
    column = term.text(1, 80, 24, 80)
    return column.index("\u2666") + 1 if "\u2666" in column else None


class SampleDisk(unittest.TestCase):

    def test_a_readers_walk(self):
        printers = tempfile.mkdtemp(prefix="brevinor-lpt-")
        self.addCleanup(shutil.rmtree, printers, True)
        lpt1 = os.path.join(printers, "lpt1")
        with Session(PROGRAM, files=sample_disk(), env={"BREVINOR_LPT1": lpt1}) as term:
            term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
            self.assertIn("Welcome to brevinor", term.row(2))
            term.send("Escape")
            term.wait_for(lambda t: "The brevinor guide" in "".join(t.text_rows()), "the main menu")
            self.assertTrue(term.row(1).startswith(" brevinor"))

            term.send("Down", "Enter")  # "Using brevinor ..."
            term.wait_for(lambda t: "Texts: reading and scrolling" in "".join(t.text_rows()),
                          "the sub-menu")
            term.send("Down", "Enter")  # the text about reading texts
            term.wait_for(lambda t: "Texts: reading and scrolling" in t.row(2)
                          and t.row(25).startswith(KEY_HELP), "the text")
            first_page = term.text_rows()[:24]

            term.send("PgDn")
            term.wait_for(lambda t: t.text_rows()[:24] != first_page, "the next page")
            self.assertEqual(term.text(1, 80, 1, 80), ["\u25b2"])
            term.send("End")
            term.wait_for(lambda t: ".End of Text." in "".join(t.text_rows()), "the last page")
            self.assertEqual(term.row(24).rstrip()[:13], ".End of Text.")
            last_thumb = thumb(term)
            term.send("Up")
            term.wait_for(lambda t: ".End of Text." not in t.row(24), "one line up")
            term.send("Home")
            term.wait_for(lambda t: t.text_rows()[:24] == first_page, "the first page again")
            self.assertLess(thumb(term), last_thumb)

            term.send("F1")
            term.wait_for(lambda t: "Print this text on" in "".join(t.text_rows()), "the printer menu")
            term.send("Enter")  # LPT1, then a form feed
            term.wait_for(lambda t: t.text_rows()[:24] == first_page, "the text after printing")
            with open(lpt1, "rb") as f:
                printed = f.read()
            self.assertTrue(printed.startswith(b"\r\n  Texts: reading and scrolling\r\n"), printed[:80])
            self.assertTrue(printed.endswith(b"\r\n\f"))
            self.assertFalse(any(c in printed for c in MARKUP))
            # The store's own end line is not printed: the text's last line is.
            self.assertFalse(printed.endswith(b".End of Text.\r\n\f"))

            term.send("Escape")  # back to the sub-menu
            term.wait_for(lambda t: "Back to the main menu" in "".join(t.text_rows()), "the sub-menu")
            term.send("End", "Enter")  # "Back to the main menu"
            term.wait_for(lambda t: "Back to the main menu" not in "".join(t.text_rows()),
                          "the main menu")
            term.send("End", "Enter")  # "Leave brevinor"
            status = term.wait_exit()
            self.assertEqual(status.code, 0)
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertEqual(rows[:3], list(harness.DEFAULT_USER_SCREEN))


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main(verbosity=2)
