#!/usr/bin/env python3
"""brevinor-shot as a user runs it: SVG and HTML read back as text and colours,
PNG read back as pixels, --every, the program's own ends, printing, and every
bad input a clear error with a non-zero exit.

    test_shot.py BREVINOR_SHOT SOURCE_DIR
"""
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest
import xml.etree.ElementTree as ElementTree

SHOT, SOURCE = sys.argv[1], sys.argv[2]
DISK = os.path.join(SOURCE, "disk")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_png  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"
SELECTED_ROW = 7  # the main menu's first entry, selected: black on light grey


def shot(*arguments, env=None):
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith("BREVINOR_") and k != "NO_COLOR"}
    environment.update(env or {})
    return subprocess.run([SHOT, *arguments], capture_output=True, env=environment)


def peak_memory_kib(*arguments):
    """The exit status and the peak resident memory (KiB) of a run of brevinor-shot."""
    with subprocess.Popen([SHOT, *arguments], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL) as child:
        try:
            _, status, usage = os.wait4(child.pid, 0)
        finally:
            child.returncode = 0  # reaped above
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss


def columns(text):
    """How many terminal columns a line of text takes: none for a combining mark
    or a format character (but the soft hyphen, which terminals show), two for a
    wide character."""
    def width(character):
        if character != "\xad" and unicodedata.category(character) in ("Mn", "Me", "Cf"):
            return 0
        return 2 if unicodedata.east_asian_width(character) in ("W", "F") else 1
    return sum(width(character) for character in text)


def write_disk(folder, files):
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as stream:
            stream.write(data)


def main_menu(form):
    run = shot("--keys", "Esc", "--format", form, "-o", "-", DISK)
    assert run.returncode == 0, run.stderr
    return run.stdout.decode("utf-8")


class ScreenSpans(html.parser.HTMLParser):
    """The spans of the screen's <pre>: (text, style) by row."""

    def __init__(self):
        super().__init__()
        self.rows, self.style, self.inside = [[]], None, False

    def handle_starttag(self, tag, attributes):
        if tag == "span":
            self.style = dict(attributes)

    def handle_endtag(self, tag):
        if tag == "span":
            self.style = None

    def handle_data(self, data):
        if self.style is None:
            for _ in range(data.count("\n")):
                self.rows.append([])
        else:
            self.rows[-1].append((data, self.style))


class Formats(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text_rows = main_menu("txt").split("\n")[:25]

    def test_svg_rows_are_the_text_in_their_colours(self):
        root = ElementTree.fromstring(main_menu("svg").encode("utf-8"))
        rows = root.findall(f"{SVG}g/{SVG}text")
        self.assertEqual(len(rows), 25)
        for number, row in enumerate(rows):
            self.assertEqual("".join(span.text or "" for span in row), self.text_rows[number])
            # Blanks kept by the row itself, each character placed at its cell.
            self.assertEqual(row.get("{http://www.w3.org/XML/1998/namespace}space"), "preserve")
            places = [int(x) for span in row for x in span.get("x").split()]
            self.assertEqual(places, list(range(0, 640, 8)), number)
        spans = {span.text.strip(): span for span in rows[SELECTED_ROW]}
        self.assertEqual(spans["Welcome: what brevinor is"].get("fill"), "#000000")
        backgrounds = [(int(r.get("x")), r.get("fill")) for r in root.findall(f"{SVG}rect")
                       if r.get("y") == str(SELECTED_ROW * 16)]
        # Blue title screen, the menu's frame, the grey bar of the selection.
        self.assertIn((0, "#0000AA"), backgrounds)
        self.assertIn("#AAAAAA", [fill for _, fill in backgrounds])

    def test_html_rows_are_the_text_in_their_colours(self):
        page = main_menu("html")
        self.assertIn("@keyframes brevinor-blink", page)
        parser = ScreenSpans()
        parser.feed(page[page.index("<pre"):page.index("</pre>") + 6])
        self.assertEqual(len(parser.rows), 25)
        for number, row in enumerate(parser.rows):
            self.assertEqual("".join(text for text, _ in row), self.text_rows[number])
        styles = {text.strip(): style["style"] for text, style in parser.rows[SELECTED_ROW]}
        self.assertIn("color:#000000;background:#AAAAAA", styles["Welcome: what brevinor is"])
        banner = parser.rows[0][0][1]["style"]
        self.assertIn("color:#FFFFFF;background:#0000AA", banner)

    def test_png_is_640_by_400_in_vga_colours(self):
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "menu.png")
            run = shot("--keys", "Esc", "-o", path, DISK)
            self.assertEqual(run.returncode, 0, run.stderr)
            width, height, rows = read_png(path)
        self.assertEqual((width, height), (640, 400))
        self.assertEqual(rows[8][400], (0x00, 0x00, 0xAA))  # the title screen's blue
        self.assertEqual(rows[24 * 16][8 * 70], (0xAA, 0xAA, 0xAA))  # the grey bottom line

    def test_ansi_is_the_text_with_colours(self):
        ansi = main_menu("ans")
        self.assertTrue(ansi.startswith("\x1b[0;97;44m brevinor"))
        self.assertEqual(ansi.count("\x1b[0m\n"), 25)


class CellsInMarkup(unittest.TestCase):
    """What the screen holds reaches the SVG and the HTML as text: the markup
    characters escaped, and the cursor a span of its one cell."""

    @classmethod
    def setUpClass(cls):
        cls.disk = tempfile.mkdtemp()
        write_disk(cls.disk, {
            "brevinor.mnu": b'HEADLINE "Main"\r\nSELECTION "a <&> b" !a.txt\r\nSELECTION Leave\r\n',
            "!brevnor.1st": b"Welcome.\r\n", "!a.txt": b"A text.\r\n"})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.disk)

    def picture(self, form):
        run = shot("--keys", "Esc", "--format", form, "-o", "-", self.disk)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.decode("utf-8")

    def test_markup_characters_on_the_screen_are_escaped(self):
        svg = self.picture("svg")
        self.assertIn("&lt;&amp;&gt;", svg)
        root = ElementTree.fromstring(svg.encode("utf-8"))  # raises where it is no XML
        rows = ["".join(span.text or "" for span in row) for row in root.findall(f"{SVG}g/{SVG}text")]
        self.assertTrue(any("a <&> b" in row for row in rows), rows)
        page = self.picture("html")
        self.assertIn("&lt;&amp;&gt;", page)
        parser = ScreenSpans()
        parser.feed(page[page.index("<pre"):page.index("</pre>") + 6])
        self.assertTrue(any("a <&> b" in "".join(text for text, _ in row) for row in parser.rows))

    def test_the_cursor_is_a_span_of_its_one_cell(self):
        # Where the SVG draws the cursor: its row and column.
        root = ElementTree.fromstring(self.picture("svg").encode("utf-8"))
        cursors = [r for r in root.findall(f"{SVG}rect") if r.get("class") == "cursor"]
        self.assertEqual(len(cursors), 1)
        row, column = int(cursors[0].get("y")) // 16, int(cursors[0].get("x")) // 8
        page = self.picture("html")
        parser = ScreenSpans()
        parser.feed(page[page.index("<pre"):page.index("</pre>") + 6])
        found = []
        for number, spans in enumerate(parser.rows):
            at = 0
            for text, style in spans:
                if "brevinor-cursor" in style.get("class", ""):
                    found.append((number, at, text))
                at += len(text)
        self.assertEqual(len(found), 1, found)
        self.assertEqual(found[0][:2], (row, column))
        self.assertEqual(len(found[0][2]), 1, found)
        # The rest of its row is all there, around it.
        self.assertEqual(sum(len(text) for text, _ in parser.rows[row]), 80)


class Runs(unittest.TestCase):
    def test_every_key_wait_gives_a_picture(self):
        with tempfile.TemporaryDirectory() as out:
            run = shot("--keys", "Esc Down", "--every", "-o", os.path.join(out, "s-%02d.txt"), DISK)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(sorted(os.listdir(out)), ["s-01.txt", "s-02.txt", "s-03.txt"])
            with open(os.path.join(out, "s-01.txt"), encoding="utf-8") as stream:
                self.assertIn("Welcome to brevinor", stream.read())

    def test_key_names_in_any_case_are_the_same_keys(self):
        def last_screen(keys):
            run = shot("--keys", keys, "-o", "-", "--format", "txt", DISK)
            return run.returncode, run.stdout, run.stderr
        expected = last_screen("Esc Down Enter PgDn Ctrl-C")
        self.assertEqual(expected[0], 255, expected[2])
        for keys in ("esc down enter pgdn ctrl-c", "ESC DOWN ENTER PGDN CTRL-C",
                     "eSc dOwN EnTeR pGdN cTrL-c"):
            with self.subTest(keys):
                self.assertEqual(last_screen(keys), expected)

    def test_the_program_ends_with_its_own_status_and_report(self):
        cases = [  # keys, exit status, report, what the last screen shows
            ("Esc Esc", 0, b"", "Leave brevinor"),
            ("Esc Ctrl-C", 255, b"^C\r\n", "Leave brevinor"),
        ]
        for keys, status, report, shown in cases:
            with self.subTest(keys), tempfile.TemporaryDirectory() as out:
                path = os.path.join(out, "end.txt")
                run = shot("--keys", keys, "-o", path, DISK)
                self.assertEqual((run.returncode, run.stdout), (status, report), run.stderr)
                with open(path, encoding="utf-8") as stream:
                    self.assertIn(shown, stream.read())

    def test_printing_goes_only_where_a_port_is_set(self):
        keys = "Esc Enter F1 Enter"
        run = shot("--keys", keys, "-o", "-", "--format", "txt", DISK)
        self.assertEqual(run.returncode, 0, run.stderr)
        with tempfile.TemporaryDirectory() as out:
            printer = os.path.join(out, "lpt1")
            run = shot("--keys", keys, "-o", os.path.join(out, "p.txt"), DISK,
                       env={"BREVINOR_LPT1": printer})
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(printer, "rb") as stream:
                self.assertIn(b"What brevinor is", stream.read())

    def test_a_disks_names_reach_standard_error_as_text(self):
        # A target whose name holds a terminal's title sequence, and a C1 CSI in UTF-8.
        target = b"!\x1b]0;OWNED\x07\xc2\x9b.txt"
        with tempfile.TemporaryDirectory() as disk:
            write_disk(disk, {
                "brevinor.mnu": b'HEADLINE "Main"\r\nSELECTION "Gone" ' + target + b"\r\n",
                "!brevnor.1st": b"Welcome.\r\n"})
            run = shot("--keys", "Esc Enter", "-o", "-", "--format", "txt", disk)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertEqual(run.stderr,
                         b"brevinor: !\\x1B]0;OWNED\\x07\\xC2\\x9B.txt (opened from brevinor.mnu): "
                         b"file not found\n")

    def test_a_long_script_holds_no_more_than_a_short_one(self):
        # Every key a wait: a letter that the main menu beeps at, over and over
        # (65,000 of them are about as many as one argument can hold).
        peaks = {}
        for count in (100, 65000):
            keys = "Esc " + " ".join(["x"] * count)
            with tempfile.TemporaryDirectory() as out:
                status, peaks[count] = peak_memory_kib(
                    "--keys", keys, "-o", os.path.join(out, "last.txt"), DISK)
                self.assertEqual(status, 0)
                with open(os.path.join(out, "last.txt"), encoding="utf-8") as stream:
                    self.assertIn("Leave brevinor", stream.read())
        # 65,000 screens kept would be 260 MB and more.
        self.assertLess(peaks[65000], peaks[100] + 32 * 1024, peaks)


class CodePageCells(unittest.TestCase):
    def test_every_cell_is_one_column_wide(self):
        # Code pages whose bytes include combining marks and zero-width format
        # characters (Thai vowels and tone marks; Hebrew points, LRM and RLM;
        # Arabic harakat, ZWNJ and ZWJ): each such byte shows as the stand-in.
        high = bytes(range(0x80, 0x100))
        text = b"".join(high[i:i + 64] + b"\r\n" for i in range(0, 128, 64))
        cases = [  # code page, bytes of zero-width characters in it
            ("874", [0xD1, 0xE8]), ("1255", [0xC0, 0xFD]), ("1256", [0xF0, 0x9D]),
        ]
        with tempfile.TemporaryDirectory() as disk:
            write_disk(disk, {"brevinor.mnu": b'HEADLINE "Main"\r\nSELECTION Leave\r\n',
                              "!brevnor.1st": text})
            for code_page, zero_width in cases:
                with self.subTest(code_page=code_page):
                    run = shot("--codepage", code_page, "--keys", "", "-o", "-",
                               "--format", "txt", disk)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    rows = run.stdout.decode("utf-8").split("\n")[:25]
                    for number, row in enumerate(rows, 1):
                        self.assertEqual(columns(row), 80, (number, row))
                    for byte in zero_width:
                        self.assertEqual(rows[(byte - 0x80) // 64][(byte - 0x80) % 64], "\ufffd",
                                         hex(byte))


class BadInput(unittest.TestCase):
    def test_each_is_a_clear_error(self):
        with tempfile.TemporaryDirectory() as out:
            cases = [  # arguments, exit status, words of the message
                (["--keys", "Esc Sideways", "-o", "a.png", DISK], 2, "unknown key \"Sideways\""),
                (["--keys", "Esc", "-o", "a.gif", DISK], 2, "cannot tell the format"),
                (["--keys", "Esc", "--format", "gif", "-o", "a.png", DISK], 2, "unknown format"),
                (["--keys", "Esc", "-o", os.path.join(out, "no", "a.png"), DISK], 73,
                 "cannot write"),
                (["--keys", "Esc", "-o", os.path.join(out, "a.png"), os.path.join(out, "none")],
                 66, "none"),
                (["--keys", "Esc", "--every", "-o", "a.png", DISK], 2, "one %d"),
                (["--keys", "Esc", DISK], 2, "-o FILE"),
            ]
            for arguments, status, words in cases:
                with self.subTest(words):
                    run = shot(*arguments)
                    self.assertEqual(run.returncode, status, run.stderr)
                    self.assertIn(words, run.stderr.decode())
                    self.assertTrue(run.stderr.decode().startswith("brevinor-shot: "))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
