"""The code page in a real terminal: a Russian text in code page 866 shown in
Cyrillic under BREVINOR_CODEPAGE=866 and as code page 437's glyphs without it,
the viewer's scroll bar triangles the same in both; the terminal's line drawing
where the locale is not UTF-8 found by glyph, not byte; and a code page that
cannot be had refused before the terminal is touched.

Run as: python3 test_code_pages.py path/to/brevinor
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
    'SELECTION "Leave"\r\n'
    "POSITION 10 5\r\n"
)
# 60 lines, more than a screen, so that the scroll bar has both triangles to show.
RUSSIAN_LINES = ["Привет, мир! Это текст в кодовой странице 866."] + \
                ["строка %d: съешь же ещё этих мягких булок" % n for n in range(2, 61)]
RUSSIAN_TEXT = "".join(line + "\r\n" for line in RUSSIAN_LINES).encode("cp866")
KEY_HELP = "F1:Print; Esc:Exit;"
UP, DOWN = "\u25b2", "\u25bc"


def shown_rows(text_bytes, codec):
    """The first 24 lines of a text as the viewer shows them in a code page."""
    lines = text_bytes.decode(codec).split("\r\n")
    return [line[:79].rstrip() for line in lines[:24]]


class CodePages(harness.TerminalAssertions, unittest.TestCase):

    def assertViewerShows(self, term, rows):
        screen = term.text_rows()
        self.assertEqual([row[:79].rstrip() for row in screen[:24]], rows, term.dump())

    def test_a_cp866_text_shows_in_cyrillic_under_its_code_page(self):
        disk = {"brevinor.mnu": MAIN_MENU, "!brevnor.1st": RUSSIAN_TEXT}
        # The option wins over the environment.
        cases = (("866", [], "cp866"), (None, [], "cp437"), ("850", ["--codepage", "866"], "cp866"))
        for setting, arguments, codec in cases:
            with self.subTest(code_page=setting, arguments=arguments), \
                    Session(PROGRAM, files=disk, env={"BREVINOR_CODEPAGE": setting},
                            arguments=arguments) as term:
                term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
                self.assertViewerShows(term, shown_rows(RUSSIAN_TEXT, codec))
                if codec == "cp866":
                    self.assertEqual(term.row(1)[:13], "Привет, мир! ")
                self.assertEqual(term.row(24)[79], DOWN)
                term.send("Down")
                term.wait_for(lambda t: t.row(1)[79] == UP, "the up triangle")
                self.assertViewerShows(term, shown_rows(RUSSIAN_TEXT, codec)[1:] +
                                       [RUSSIAN_TEXT.decode(codec).split("\r\n")[24][:79]])
                term.send("Escape")
                term.wait_for(lambda t: "Main menu" in t.row(6), "the main menu")
                term.send("Escape")
                self.assertEqual(term.wait_exit().code, 0)

    def test_line_drawing_without_utf8_follows_the_glyph(self):
        # 437 has mixed lines at B5h; 850 has Á there, which the C locale
        # cannot show. C9h and B3h are boxes in both.
        disk = {"brevinor.mnu": MAIN_MENU, "!brevnor.1st": b"\xb5\xc9\xb3 box\r\n"}
        for setting, shown in (("850", "?\u250c\u2502 box"), ("437", "\u2524\u250c\u2502 box")):
            with self.subTest(code_page=setting), \
                    Session(PROGRAM, files=disk, locale="C",
                            env={"BREVINOR_CODEPAGE": setting}) as term:
                term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
                self.assertEqual(term.row(1)[:7], shown, term.dump())

    def test_a_code_page_that_cannot_be_had_is_refused_untouched(self):
        disk = {"brevinor.mnu": MAIN_MENU, "!brevnor.1st": RUSSIAN_TEXT}
        for setting, named in (("12345", "12345"), ("cp866", "BREVINOR_CODEPAGE")):
            with self.subTest(code_page=setting), \
                    Session(PROGRAM, files=disk, env={"BREVINOR_CODEPAGE": setting},
                            record_output=True) as term:
                status = term.wait_exit()
                self.assertEqual(status.code, 2)
                output = term.output_bytes()
                self.assertNotIn(b"\x1b", output, output)
                lines = [line for line in output.decode().split("\r\n") if line]
                self.assertEqual(len(lines), 1, output)
                self.assertTrue(lines[0].startswith("brevinor: "), lines[0])
                self.assertIn(named, lines[0])
                self.assertTerminalGivenBack(term, status)
                self.assertUserScreenBack(term, then=lines)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main(verbosity=2)
