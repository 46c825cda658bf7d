#!/usr/bin/env python3
"""brevinor-export as a user runs it: the sample disk as a site whose every page
passes tidy and whose links reach the pages the program would open; bad disks
(a missing target, a cycle, names apart only by case or full of characters a
URL escapes, a text of markup and control characters) still give valid pages,
exit 1 where a target is missing, and write nothing outside FOLDER; a target
outside a folder disk is never published; what FOLDER already holds (links,
FIFOs, folders, files of the user's, a planted record) is left alone unless
--force; a page's weight and the export's peak memory are bounded.

    test_export.py BREVINOR_EXPORT BREVINOR_SHOT SOURCE_DIR
"""
import fnmatch
import html
import html.parser
import os
import re
import shutil
import signal as signal_module
import stat
import subprocess
import sys
import tempfile
import time
import unittest

EXPORT, SHOT, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
DISK = os.path.join(SOURCE, "disk")


def export(disk, folder, *arguments, environment=None):
    """The export run as a child, with a time limit where a fault would hang it."""
    environment = environment or {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}
    return subprocess.run([EXPORT, *arguments, disk, "-o", folder], capture_output=True,
                          env=environment, timeout=60)


def tidy_errors(path):
    """tidy's errors (not its warnings) of a page."""
    run = subprocess.run(["tidy", "-q", "-e", "--gnu-emacs", "yes", path], capture_output=True)
    return [line for line in run.stderr.decode().splitlines() if "Error:" in line]


def assert_utf8_without_controls(test, path):
    """A page is UTF-8 with no control character but its line ends."""
    with open(path, "rb") as file:
        text = file.read().decode("utf-8")  # strict: raises on a stray byte
    controls = {c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) < 0xA0}
    test.assertEqual(controls, set(), path)


def assert_rows_of_cells(test, path):
    """Each screen of a page is rows of exactly 80 cells, all of them in spans,
    nothing between the rows but line ends; the page has one heading, a row."""
    page = Page(path)
    test.assertTrue(page.screens, path)
    test.assertEqual(page.stray, [], path)
    for screen in page.screens:
        test.assertEqual({len(row["text"]) for row in screen["rows"]}, {80}, path)
    headings = [row for screen in page.screens for row in screen["rows"] if row["tag"] == "h1"]
    test.assertEqual(len(headings), 1, path)
    return page


class Page(html.parser.HTMLParser):
    """A page's title, lang, links and its screens: each screen (class
    brevinor-screen, the key line one too) a list of rows, each row a block of
    its own (div, h1, p, or li of a ul) with its text (a row in a background's
    class, "b1" or "f15 b1", filled to 80 cells with the blanks it draws), the
    text a reader hears (without what is aria-hidden) and the text of no span
    nor row in a pen's class (stray); each link over
    the rows, and each stretch of a row marked out by an id (a key the page's
    script makes a link), as (screen, row, first column, text, attributes)."""

    ROWS = ("div", "h1", "p", "li")

    def __init__(self, path):
        super().__init__()
        self.title, self.lang, self.links, self.entries = "", None, [], []
        self.screens, self.linked, self.stray = [], [], []
        self.in_title, self.open, self.row, self.link = False, [], None, None
        self.link_depth = 0
        with open(path, encoding="utf-8") as page:
            self.feed(page.read())
        rows = [row for screen in self.screens if "brevinor-keys" not in screen["class"]
                for row in screen["rows"]]
        self.text = "\n".join(row["text"] for row in rows)

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        classes = attributes.get("class") or ""
        if tag == "html":
            self.lang = attributes.get("lang")
        if tag == "title":
            self.in_title = True
        if tag == "a":
            self.links.append(attributes["href"])
        if "brevinor-entry" in classes:
            self.entries.append(attributes.get("href"))
        if "brevinor-screen" in classes.split():
            self.screens.append({"class": classes, "rows": []})
            self.open = [(tag, False)]
            return
        if not self.open:
            return
        parent = self.open[-1][0]
        if self.row is None and tag in self.ROWS and (
                len(self.open) == 1 or (len(self.open) == 2 and parent == "ul" and tag == "li")):
            self.row = {"tag": tag, "text": "", "read": "", "depth": len(self.open),
                        "hidden": attributes.get("aria-hidden") == "true", "spans": 0,
                        "background": re.fullmatch(r"(f[0-9]+ )?b[0-9]+", classes) is not None,
                        "pen": re.fullmatch(r"f[0-9]+ b[0-9]+", classes) is not None}
            self.screens[-1]["rows"].append(self.row)
        elif self.row is not None:
            if tag == "span":
                self.row["spans"] += 1
            if tag == "a" or (tag == "span" and "id" in attributes):
                rows = self.screens[-1]["rows"]
                self.link = [len(self.screens) - 1, len(rows) - 1, len(self.row["text"]), "", attributes]
                self.link_depth = len(self.open)
        elif tag != "ul":
            self.stray.append(f"<{tag}> in a screen")
        self.open.append((tag, attributes.get("aria-hidden") == "true"))

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        if not self.open:
            return
        if len(self.open) == 1:
            self.open = []
            return
        self.open.pop()
        if tag == "span" and self.row is not None:
            self.row["spans"] -= 1
        if self.link and len(self.open) == self.link_depth:
            self.linked.append(tuple(self.link[:4]) + (self.link[4],))
            self.link = None
        if self.row is not None and len(self.open) == self.row["depth"]:
            # A row in a background's class draws its last blanks by it alone.
            if self.row["background"]:
                self.row["text"] = self.row["text"].ljust(80)
            self.row = None

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        elif self.row is not None:
            self.row["text"] += data
            if not self.row["hidden"] and not any(hidden for _, hidden in self.open[1:]):
                self.row["read"] += data
            if self.row["spans"] == 0 and not self.row["pen"]:
                self.stray.append(data)
            if self.link:
                self.link[3] += data
        elif self.open and data.strip():
            self.stray.append(data)


def saved_text(markup):
    """The file "Save as text" offers on a printer page, as its script makes it:
    the printout, each line ended by CR LF, each blank marked with a control
    character's byte that character."""
    printout = re.search(r'<pre id="brevinor-printout"[^>]*>\n(.*?)</pre>', markup, re.S).group(1)
    text = re.sub(r'<span data-byte="([0-9]+)"> </span>|([^<]+)',
                  lambda m: chr(int(m.group(1))) if m.group(1)
                  else html.unescape(m.group(2)).replace("\n", "\r\n"), printout)
    return text


def make_disk(folder, files):
    """The files in a new folder, with a printer menu unless files name
    brevinor.lpt (None: no printer menu). Returns the names written."""
    os.makedirs(folder)
    files = {"brevinor.lpt": PRINTER_MENU, **files}
    for name, data in files.items():
        if data is not None:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
    return sorted(name for name, data in files.items() if data is not None)


def record_hash(data):
    """The 64-bit FNV-1a the export's record keeps of each file it wrote."""
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) % 2**64
    return value


def menu(*entries, headline="Bad input"):
    lines = [f'HEADLINE "{headline}"', 'STATUS "status"']
    lines += [f'SELECTION "{label}" "{target}"' for label, target in entries]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


PRINTER_MENU = menu(("LPT1", ""), headline="Print on")


class SampleDisk(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.site = os.path.join(cls.work, "site")
        cls.exported = export(DISK, cls.site)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_every_page_is_valid_titled_and_linked(self):
        self.assertEqual(self.exported.returncode, 0, self.exported.stderr)
        pages = sorted(name for name in os.listdir(self.site) if name.endswith(".html"))
        self.assertIn("index.html", pages)
        for name in pages:
            with self.subTest(page=name):
                path = os.path.join(self.site, name)
                self.assertEqual(tidy_errors(path), [])
                page = assert_rows_of_cells(self, path)
                self.assertEqual(page.lang, "en")
                self.assertTrue(page.title.strip())
                self.assertRegex(name, r"^[a-z0-9._-]+$")
                # One key line, whose last key has no "; " after it.
                keys = [row["text"] for screen in page.screens if "brevinor-keys" in screen["class"]
                        for row in screen["rows"]]
                self.assertEqual(len(keys), 1, keys)
                self.assertRegex(keys[0].rstrip(), r"[^;]$")
                with open(path, encoding="utf-8") as file:
                    markup = file.read()
                for link in page.links:
                    # Every link a file of the site or a place on the page, but
                    # a printer page's text to save, which is in the link itself.
                    if link.startswith("data:"):
                        self.assertTrue(name.startswith("print-"), name)
                        self.assertTrue(link.startswith("data:text/plain;charset=utf-8,"), link[:40])
                        continue
                    self.assertNotRegex(link, r"^[a-z]+:", link)
                    target, _, place = link.partition("#")
                    if target:
                        self.assertTrue(os.path.isfile(os.path.join(self.site, target)), link)
                    else:
                        self.assertIn(f'id="{place}"', markup, link)

    def test_menu_entries_open_what_the_program_opens(self):
        main = Page(os.path.join(self.site, "menu-brevinor.mnu.html"))
        self.assertEqual(main.title, "The brevinor guide")
        # The first entry opens the welcome text, the last one leaves the disk
        # for its opening page.
        self.assertEqual(main.entries[0], "text-welcome.txt.html")
        self.assertEqual(main.entries[-1], "index.html")
        # "Back" in a sub-menu leads to the menu that opened it, at the entry
        # that opened it, as does Esc.
        using = Page(os.path.join(self.site, "menu-using.mnu.html"))
        self.assertEqual(using.entries[-1], "menu-brevinor.mnu.html#entry=2")
        self.assertIn("menu-brevinor.mnu.html#entry=2", using.links)
        self.assertIn("Welcome: what brevinor is", main.text)
        index = Page(os.path.join(self.site, "index.html"))
        self.assertIn("menu-brevinor.mnu.html", index.links)
        # The whole of a long text on one page, down to the end line.
        guide = Page(os.path.join(self.site, "text-guide.txt.html"))
        self.assertIn("End of Text", guide.text)
        self.assertGreater(guide.text.count("\n"), 100)

    def test_a_link_covers_exactly_its_cells(self):
        # Each entry's link is its row of the box, from frame to frame; the key
        # line's links are their key and its word.
        main = Page(os.path.join(self.site, "menu-brevinor.mnu.html"))
        entries = [link for link in main.linked if "brevinor-entry" in link[4].get("class", "")]
        self.assertEqual(len(entries), 7)
        for number, (screen, row, column, text, _) in enumerate(entries):
            with self.subTest(text):
                self.assertEqual((screen, row), (0, entries[0][1] + number))
                line = main.screens[0]["rows"][row]["text"]
                self.assertEqual(len(line), 80)
                self.assertEqual((line[column - 1], line[column + len(text)]), ("\u2551", "\u2551"))
        keys = {link[4].get("id"): link[3] for link in main.linked if link[0] == 1}
        self.assertEqual(keys, {"brevinor-back": "Esc:Back"})
        text = Page(os.path.join(self.site, "text-welcome.txt.html"))
        keys = {link[4].get("id"): (link[1], link[2], link[3]) for link in text.linked}
        self.assertEqual(keys, {"brevinor-back": (0, 0, "Esc:Back"),
                                "brevinor-home": (0, 10, "Home:Top"),
                                "brevinor-print-menu": (0, 20, "F1:Print")})
        opening = Page(os.path.join(self.site, "index.html"))
        self.assertEqual([link[3] for link in opening.linked],
                         ["Esc:Main menu", "Home:Top", "F1:Print"])
        printer = Page(os.path.join(self.site, "print-text-welcome.txt.html"))
        keys = {link[4].get("id"): (link[1], link[2], link[3]) for link in printer.linked
                if link[0] == 1}
        self.assertEqual(keys, {"brevinor-back": (0, 0, "Esc:Back"),
                                "brevinor-save-text": (0, 44, "Save as text")})

    def test_rows_read_as_headline_entries_and_status(self):
        # A menu: its headline the heading, its entries the items of one list in
        # their order, the status line a paragraph; frame, shadow and the title
        # screen beneath are hidden from a reader.
        main = Page(os.path.join(self.site, "menu-brevinor.mnu.html"))
        rows = main.screens[0]["rows"]
        self.assertEqual(len(rows), 25)
        read = [(row["tag"], row["read"].strip()) for row in rows if row["read"].strip()]
        self.assertEqual(read, [("h1", "The brevinor guide"),
                                ("li", "Welcome: what brevinor is"), ("li", "Using brevinor ..."),
                                ("li", "Writing a disk ..."), ("li", "Settings of the PC"),
                                ("li", "When something goes wrong"),
                                ("li", "The whole guide in one text"), ("li", "Leave brevinor"),
                                ("p", "Up Down choose   Enter open   Esc leave brevinor")])
        self.assertEqual([row["tag"] for row in rows].count("li"), 7)
        self.assertEqual(main.entries[:1], ["text-welcome.txt.html"])
        # A sub-menu over its parent: the parent's box is not read.
        using = Page(os.path.join(self.site, "menu-using.mnu.html"))
        heard = [row["read"].strip() for row in using.screens[0]["rows"] if row["read"].strip()]
        self.assertEqual(heard[0], "Using brevinor")
        self.assertNotIn("Welcome: what brevinor is", " ".join(heard))
        # A text: its title line (the first with letters) the heading, every row
        # read but for the scroll bar's column (and the blanks its background
        # draws after its text), and none that only draws a rule.
        text = Page(os.path.join(self.site, "text-welcome.txt.html"))
        tags = [row["tag"] for row in text.screens[0]["rows"]]
        first = next(n for n, row in enumerate(text.screens[0]["rows"]) if re.search("[A-Za-z]", row["text"]))
        self.assertEqual(tags.index("h1"), first)
        self.assertEqual(text.title, text.screens[0]["rows"][first]["text"].strip())
        rules = 0
        for row in text.screens[0]["rows"]:
            rule = re.fullmatch(r"[ ═─]*[═─][ ═─]*", row["text"][:79])
            rules += bool(rule)
            if row["background"]:
                self.assertEqual(row["read"].rstrip(), "" if rule else row["text"][:79].rstrip())
            else:
                self.assertEqual(row["read"], "" if rule else row["text"][:79], row["text"])
        self.assertGreater(rules, 0)
        # Colours are classes, never inline styles.
        with open(os.path.join(self.site, "menu-brevinor.mnu.html"), encoding="utf-8") as file:
            self.assertNotIn("style=", file.read())

    def test_the_menu_page_is_the_program_screen(self):
        shown = subprocess.run([SHOT, "--keys", "Esc", "--format", "txt", "-o", "-", DISK],
                               capture_output=True).stdout.decode().split("\n")[:25]
        page = Page(os.path.join(self.site, "menu-brevinor.mnu.html"))
        self.assertEqual(page.text.split("\n")[:25], shown)

    def test_every_text_has_its_printer_page(self):
        texts = sorted(n for n in os.listdir(self.site) if n.startswith("text-")) + ["index.html"]
        for text in texts:
            with self.subTest(text):
                links = Page(os.path.join(self.site, text)).linked
                printer = [l[4]["href"] for l in links if l[4].get("id") == "brevinor-print-menu"]
                self.assertEqual(printer, ["print-" + text])
                page = Page(os.path.join(self.site, "print-" + text))
                # Each printer choice goes back to the text (printing on the way,
                # with the script), entry 4 opens its menu.
                self.assertEqual(page.entries, [text] * 3 + ["menu-lpthelp.mnu.html"] + [text] * 3)
        # The lpthelp menu goes back to a printer page, at its entry 4.
        lpthelp = Page(os.path.join(self.site, "menu-lpthelp.mnu.html"))
        self.assertEqual(len(lpthelp.entries), 7)
        self.assertTrue(all(re.fullmatch(r"print-.*\.html#entry=4", e) for e in lpthelp.entries),
                        lpthelp.entries)

    def test_the_printer_page_is_the_program_screen_and_prints_the_text(self):
        shown = subprocess.run([SHOT, "--keys", "Esc Enter F1", "--format", "txt", "-o", "-", DISK],
                               capture_output=True).stdout.decode().split("\n")[:25]
        path = os.path.join(self.site, "print-text-welcome.txt.html")
        page = Page(path)
        self.assertEqual(page.text.split("\n")[:25], shown)
        # What the printer gets: the file's lines as stored, the markup left out.
        with open(os.path.join(DISK, "!welcome.txt"), "rb") as file:
            stored = file.read().split(b"\x1a")[0]
        lines = [bytes(b for b in line if b not in b"<>{}[]").decode("cp437")
                 for line in stored.split(b"\r\n")]
        if lines[-1] == "":
            lines.pop()
        with open(path, encoding="utf-8") as file:
            html_text = file.read()
        printout = re.search(r'<pre id="brevinor-printout"[^>]*>\n(.*?)</pre>', html_text, re.S)
        self.assertEqual(html.unescape(printout.group(1)), "".join(l + "\n" for l in lines))
        self.assertIn('<span id="brevinor-save-text" data-download="welcome.txt">', html_text)
        self.assertEqual(saved_text(html_text), "".join(l + "\r\n" for l in lines))

    def test_running_again_replaces_only_what_it_wrote(self):
        other = os.path.join(self.work, "again")
        self.assertEqual(export(DISK, other).returncode, 0)
        mine = os.path.join(other, "notes.txt")
        with open(mine, "w") as file:
            file.write("mine")
        self.assertEqual(export(DISK, other).returncode, 0)
        self.assertTrue(os.path.exists(mine))
        with open(os.path.join(other, "menu-brevinor.mnu.html")) as file:
            self.assertIn("<!DOCTYPE html>", file.read())


SMALL_DISK = {"!brevnor.1st": b"Opening text\r\n",
              "brevinor.mnu": None, "!one.txt": b"one\r\n", "!two.txt": b"two\r\n"}


TOOLS = os.environ.get("BREVINOR_WEB_TOOLS") or os.path.join(SOURCE, "build", "web-tools")
PAGEFIND = os.path.join(TOOLS, "node_modules", ".bin", "pagefind")


def plain_environment(**extra):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}
    environment.update(extra)
    return environment


def record_names(folder):
    """The names the export's record holds."""
    with open(os.path.join(folder, ".brevinor-export"), "rb") as file:
        lines = file.read().decode().splitlines()
    return {line.split(" ", 2)[2] for line in lines[1:]}


def tree_of(folder):
    """Every file under the folder: its path, bytes and time of change."""
    files = {}
    for name in files_under(folder):
        path = os.path.join(os.path.dirname(folder), name)
        with open(path, "rb") as file:
            files[name] = (file.read(), os.stat(path).st_mtime_ns)
    return files


def files_under(folder):
    return {os.path.relpath(os.path.join(top, name), os.path.dirname(folder))
            for top, _, names in os.walk(folder) for name in names}


class Search(unittest.TestCase):
    """The search index: pagefind run over the site, its files written into
    FOLDER/pagefind as the export's own (in its record, replaced by the next
    run, a file of the user's there refused and kept, never written through a
    link); the text pages marked for it; without pagefind, the pages alone and
    one line that says search is off."""

    def setUp(self):
        if not os.access(PAGEFIND, os.X_OK):
            self.fail(f"{PAGEFIND} is missing: scripts/setup-web.sh installs it")
        self.work = tempfile.mkdtemp()
        self.disk = os.path.join(self.work, "disk")
        make_disk(self.disk, {"!brevnor.1st": b"Opening text\r\n",
                              "brevinor.mnu": menu(("One", "!one.txt"), ("Two", "!two.txt"),
                                                   headline="Searched disk"),
                              "!one.txt": b"One\r\n\r\nA wombat stands here.\r\n",
                              "!two.txt": b"Two\r\n\r\nNothing but words.\r\n"})
        self.site = os.path.join(self.work, "site")

    def tearDown(self):
        shutil.rmtree(self.work)

    def export(self, *arguments, **environment):
        return export(self.disk, self.site, *arguments,
                      environment=plain_environment(**environment))

    def test_the_index_is_the_exports_own(self):
        run = self.export(BREVINOR_PAGEFIND=PAGEFIND)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        index = files_under(os.path.join(self.site, "pagefind"))
        self.assertIn("pagefind/pagefind.js", index)
        # pagefind's own interfaces and highlighter are no part of the box.
        self.assertEqual([name for name in index if "-ui." in name or "highlight" in name], [])
        self.assertTrue(any(name.startswith("pagefind/fragment/") for name in index), index)
        # Every file of the index in the record, and nothing else of it.
        self.assertEqual({n for n in record_names(self.site) if n.startswith("pagefind/")}, index)
        for name in os.listdir(self.site):
            if not name.endswith(".html"):
                continue
            path = os.path.join(self.site, name)
            self.assertEqual(tidy_errors(path), [], name)
            with open(path, encoding="utf-8") as file:
                text = file.read()
            self.assertIn('id="brevinor-search"', text, name)
            # The text pages alone are indexed, each row an anchor.
            self.assertEqual("data-pagefind-body" in text, name.startswith(("text-", "index")), name)
            if name.startswith("text-"):
                self.assertIn('data-pagefind-filter="disk[content]" content="disk"', text)
                self.assertIn('content="Searched disk"', text)
                self.assertIn('id="row-3"', text)

        # The disk changes: the next run's index replaces this one's, no file of
        # the old one left.
        with open(os.path.join(self.disk, "!two.txt"), "wb") as file:
            file.write(b"Two\r\n\r\nOther words now, and a numbat.\r\n")
        run = self.export(BREVINOR_PAGEFIND=PAGEFIND)
        self.assertEqual(run.returncode, 0, run.stderr)
        again = files_under(os.path.join(self.site, "pagefind"))
        self.assertNotEqual(again, index)
        self.assertEqual({n for n in record_names(self.site) if n.startswith("pagefind/")}, again)

        # Run without pagefind, the index goes with the box.
        run = self.export(BREVINOR_PAGEFIND=os.path.join(self.work, "none"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(files_under(os.path.join(self.site, "pagefind")), set())
        self.assertFalse(os.path.exists(os.path.join(self.site, "brevinor-search.js")))

    def test_what_the_index_folder_holds(self):
        # A file of the user's where the index's folder goes: refused, kept.
        os.makedirs(self.site)
        index = os.path.join(self.site, "pagefind")
        with open(index, "w") as file:
            file.write("mine")
        run = self.export(BREVINOR_PAGEFIND=PAGEFIND)
        self.assertEqual(run.returncode, 73, run.stderr)
        self.assertIn(b"holds what the export did not write: pagefind/", run.stderr)
        with open(index) as file:
            self.assertEqual(file.read(), "mine")
        os.remove(index)
        run = self.export(BREVINOR_PAGEFIND=PAGEFIND)
        self.assertEqual(run.returncode, 0, run.stderr)
        # A file of the user's beside the index is kept.
        with open(os.path.join(index, "notes.txt"), "w") as file:
            file.write("mine")
        run = self.export(BREVINOR_PAGEFIND=PAGEFIND)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(index, "notes.txt")) as file:
            self.assertEqual(file.read(), "mine")
        # Two of the index's names changed by the user, and the disk too: both
        # refused in one line before any file of the index is written.
        for name in ("pagefind.js", "pagefind-worker.js"):
            with open(os.path.join(index, name), "w") as file:
                file.write("mine")
        with open(os.path.join(self.disk, "!two.txt"), "wb") as file:
            file.write(b"Two\r\n\r\nOther words now, and a numbat.\r\n")
        before = tree_of(index)
        run = self.export(BREVINOR_PAGEFIND=PAGEFIND)
        self.assertEqual(run.returncode, 73, run.stderr)
        self.assertIn(b"pagefind/pagefind.js", run.stderr)
        self.assertIn(b"pagefind/pagefind-worker.js", run.stderr)
        self.assertIn(b"--force", run.stderr)
        self.assertEqual(tree_of(index), before)
        with open(os.path.join(index, "pagefind.js")) as file:
            self.assertEqual(file.read(), "mine")
        run = self.export("--force", BREVINOR_PAGEFIND=PAGEFIND)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(index, "pagefind.js")) as file:
            self.assertNotEqual(file.read(), "mine")
        # The index's folder a link to a folder elsewhere: refused, nothing
        # written through it, forced or not.
        shutil.rmtree(index)
        victim = os.path.join(self.work, "victim")
        os.makedirs(victim)
        os.symlink(victim, index)
        for options in [[], ["--force"]]:
            run = self.export(*options, BREVINOR_PAGEFIND=PAGEFIND)
            self.assertEqual(run.returncode, 73, run.stderr)
            self.assertEqual(os.listdir(victim), [])
            self.assertTrue(os.path.islink(index))

    def test_without_pagefind_the_pages_alone(self):
        bare_path = "/usr/bin:/bin"
        # One that says why it fails, below a blank line, on its error output.
        saying = os.path.join(self.work, "saying-pagefind")
        with open(saying, "w") as file:
            file.write("#!/bin/sh\necho >&2\necho 'Error: no pages to index here' >&2\nexit 3\n")
        os.chmod(saying, 0o755)
        cases = [
            ("BREVINOR_PAGEFIND naming nothing", [],
             {"BREVINOR_PAGEFIND": os.path.join(self.work, "none")}, b"BREVINOR_PAGEFIND names no program"),
            ("none on PATH", [], {"PATH": bare_path}, b"no pagefind on PATH"),
            ("--pagefind naming nothing", ["--pagefind", os.path.join(self.work, "none")],
             {"BREVINOR_PAGEFIND": PAGEFIND}, b"--pagefind names no program"),
            ("a pagefind that fails", ["--pagefind=/bin/false"], {}, b"failed (exit 1)"),
            ("a pagefind that fails and says why", ["--pagefind", saying], {},
             b"failed (exit 3): Error: no pages to index here"),
        ]
        for name, options, environment, why in cases:
            with self.subTest(name):
                shutil.rmtree(self.site, ignore_errors=True)
                run = self.export(*options, **environment)
                self.assertEqual(run.returncode, 0, run.stderr)
                lines = run.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("brevinor-export: search is off: "), lines)
                self.assertIn(why.decode(), lines[0])
                self.assertFalse(os.path.exists(os.path.join(self.site, "pagefind")))
                with open(os.path.join(self.site, "text-one.txt.html"), encoding="utf-8") as file:
                    text = file.read()
                # The box and the marks only where the index may come (the box
                # stays hidden in the browser until it does).
                found = name.startswith("a pagefind that fails")
                self.assertEqual('id="brevinor-search"' in text, found)
                self.assertEqual("data-pagefind" in text, found)
        self.assertEqual(self.export("--pagefind").returncode, 2)


class PagefindsOwnFolder(unittest.TestCase):
    """pagefind runs in a folder of the export's own, never the caller's (whose
    pagefind.yml would change what it does), and is given FOLDER as a path
    that no option reading takes for an option: a stand-in pagefind that notes
    where it runs and what it is given, and writes an index."""

    def test_where_pagefind_runs_and_the_site_it_is_given(self):
        with tempfile.TemporaryDirectory() as work:
            disk = os.path.join(work, "disk")
            make_disk(disk, {"!brevnor.1st": b"Opening text\r\n",
                             "brevinor.mnu": menu(("One", "!one.txt")), "!one.txt": b"One\r\n"})
            caller = os.path.join(work, "caller")
            os.makedirs(caller)
            with open(os.path.join(caller, "pagefind.yml"), "w") as file:
                file.write('glob: "nothing/*.html"\n')
            noted = os.path.join(work, "noted")
            pagefind = os.path.join(work, "pagefind")
            with open(pagefind, "w") as file:
                file.write(f"""#!/bin/sh
{{ pwd; ls -A; echo --; for word in "$@"; do echo "$word"; done; }} > {noted}
while [ $# -gt 0 ]; do [ "$1" = --output-path ] && out=$2; shift; done
mkdir -p "$out" && echo 'export const search = 1;' > "$out/pagefind.js"
""")
            os.chmod(pagefind, 0o755)
            temporary = os.path.join(work, "tmp")
            os.makedirs(temporary)
            for name, arguments, site in [
                    ("a FOLDER that starts with '-'", ["-o", "-site", disk], "-site"),
                    ("a FOLDER given whole", ["-o", os.path.join(work, "whole"), disk],
                     os.path.join(work, "whole"))]:
                with self.subTest(name):
                    run = subprocess.run([EXPORT, "--pagefind", pagefind, *arguments], cwd=caller,
                                         capture_output=True, timeout=60,
                                         env=plain_environment(TMPDIR=temporary))
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stderr, b"")  # search is on
                    folder = os.path.join(caller, site)
                    self.assertTrue(os.path.isfile(os.path.join(folder, "pagefind", "pagefind.js")))
                    with open(noted) as file:
                        cwd, *listed = file.read().split("\n--\n")[0].splitlines()
                        file.seek(0)
                        words = file.read().split("\n--\n")[1].splitlines()
                    self.assertNotEqual(os.path.realpath(cwd), os.path.realpath(caller))
                    self.assertNotIn("pagefind.yml", listed)  # a fresh folder of its own
                    self.assertFalse(os.path.exists(cwd))  # and taken away
                    self.assertEqual(words[words.index("--site") + 1], os.path.abspath(folder))
                    # It reads the text pages alone: the opening text and the text, no
                    # menu nor printer page.
                    self.assertEqual(sorted(pages_globbed(folder, words[words.index("--glob") + 1])),
                                     ["index.html", "text-one.txt.html"])
                    self.assertEqual([name for name in os.listdir(folder)
                                      if name.startswith(".brevinor-search")], [])
                    self.assertEqual(os.listdir(temporary), [])


def pages_globbed(folder, pattern):
    """The files of folder that a pagefind --glob of one "{a,b}" names."""
    head, _, rest = pattern.partition("{")
    choices, _, tail = rest.partition("}")
    patterns = [head + choice + tail for choice in choices.split(",")] if rest else [pattern]
    return [name for name in os.listdir(folder)
            if any(fnmatch.fnmatchcase(name, one) for one in patterns)]


def alive(pid):
    """Whether the process is there and no zombie."""
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class ChildrenEndWithUs(unittest.TestCase):
    """The export's children end with it, whatever ends it: a stand-in pagefind
    that starts a child of its own and waits; the export killed by a signal
    while it runs takes both with it."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.disk = os.path.join(self.work, "disk")
        make_disk(self.disk, {"!brevnor.1st": b"Opening text\r\n",
                              "brevinor.mnu": menu(("One", "!one.txt")),
                              "!one.txt": b"One\r\n"})
        self.pids = os.path.join(self.work, "pids")
        self.pagefind = os.path.join(self.work, "pagefind")
        with open(self.pagefind, "w") as file:
            file.write(f"#!/bin/sh\nsleep 300 &\necho $$ $! > {self.pids}.tmp\n"
                       f"mv {self.pids}.tmp {self.pids}\nwait\n")
        os.chmod(self.pagefind, 0o755)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_a_signal_that_ends_the_export_ends_its_children(self):
        for signal in ("SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(signal=signal):
                if os.path.exists(self.pids):
                    os.unlink(self.pids)
                site = os.path.join(self.work, "site-" + signal)
                temporary = os.path.join(self.work, "tmp-" + signal)
                os.makedirs(temporary)
                run = subprocess.Popen([EXPORT, "--pagefind", self.pagefind, self.disk, "-o", site],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=plain_environment(TMPDIR=temporary))
                pids = []
                try:
                    for _ in range(600):
                        if os.path.exists(self.pids) or run.poll() is not None:
                            break
                        time.sleep(0.05)
                    self.assertTrue(os.path.exists(self.pids), "the stand-in pagefind never ran")
                    with open(self.pids) as file:
                        pids = [int(word) for word in file.read().split()]
                    run.send_signal(getattr(signal_module, signal))
                    self.assertEqual(run.wait(timeout=30), -getattr(signal_module, signal))
                    for _ in range(100):
                        if not any(alive(pid) for pid in pids):
                            break
                        time.sleep(0.05)
                    self.assertEqual([pid for pid in pids if alive(pid)], [])
                    # Nothing left in TMPDIR; what is left in the site goes with
                    # the next run, searched or not.
                    self.assertEqual(os.listdir(temporary), [])
                    self.assertTrue([name for name in os.listdir(site)
                                     if name.startswith(".brevinor-search-")])
                    again = export(self.disk, site, "--pagefind", "/bin/false",
                                   environment=plain_environment(TMPDIR=temporary))
                    self.assertEqual(again.returncode, 0, again.stderr)
                    self.assertEqual([name for name in os.listdir(site)
                                      if name.startswith(".brevinor-search")], [])
                    self.assertEqual(os.listdir(temporary), [])
                finally:
                    run.kill()
                    run.wait()
                    for pid in pids:
                        try:
                            os.kill(pid, signal_module.SIGKILL)
                        except OSError:
                            pass


class OutputFolder(unittest.TestCase):
    """What FOLDER already holds: the export replaces or removes only regular
    files it wrote and that are still as it wrote them; links, FIFOs, folders
    and files of the user's make it refuse (73) unless --force, and then it
    replaces the name and never writes through it."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.disk = os.path.join(self.work, "disk")
        files = dict(SMALL_DISK, **{"brevinor.mnu": menu(("One", "!one.txt"), ("Two", "!two.txt"))})
        make_disk(self.disk, files)
        self.fewer = os.path.join(self.work, "fewer")
        make_disk(self.fewer, dict(files, **{"brevinor.mnu": menu(("One", "!one.txt"))}))

    def tearDown(self):
        shutil.rmtree(self.work)

    @staticmethod
    def outside(work):
        """What lies beside FOLDER (its insides not), with the victim's bytes."""
        names = sorted(os.listdir(work))
        with open(os.path.join(work, "victim")) as file:
            return names, file.read()

    def test_an_export_cut_short_still_knows_what_it_wrote(self):
        folder = os.path.join(self.work, "site")
        self.assertEqual(export(self.disk, folder).returncode, 0)
        with open(os.path.join(self.disk, "!one.txt"), "wb") as file:
            file.write(b"one, changed\r\n")
        # A folder where the last page goes stops the export there, the pages
        # before it written anew.
        os.remove(os.path.join(folder, "text-two.txt.html"))
        os.makedirs(os.path.join(folder, "text-two.txt.html", "x"))
        cut = export(self.disk, folder, "--force")
        self.assertEqual(cut.returncode, 73, cut.stderr)
        self.assertIn(b"text-two.txt.html", cut.stderr)
        self.assertIn("changed", Page(os.path.join(folder, "text-one.txt.html")).text)
        shutil.rmtree(os.path.join(folder, "text-two.txt.html"))
        again = export(self.disk, folder)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual([n for n in os.listdir(folder) if n.endswith(".tmp")], [])

    def test_what_the_folder_holds(self):
        def exported_before(work, folder):
            self.assertEqual(export(self.disk, folder).returncode, 0)
        def planted_record(lines):
            def plant(work, folder):
                os.makedirs(os.path.join(folder, "sub"))
                os.symlink("../victim", os.path.join(folder, "link"))
                # Files of the victim's bytes in a folder and hidden: no name of
                # the record reaches them.
                for name in ("sub/x", ".hidden"):
                    with open(os.path.join(folder, name), "w") as file:
                        file.write("victim")
                with open(os.path.join(folder, "notes.txt"), "w") as file:
                    file.write("notes")
                with open(os.path.join(folder, ".brevinor-export"), "w") as file:
                    file.write("\n".join(lines) + "\n")
            return plant
        def changed_page(work, folder):
            exported_before(work, folder)
            with open(os.path.join(folder, "text-one.txt.html"), "w") as file:
                file.write("edited by hand")
        notes, victim = record_hash(b"notes"), record_hash(b"victim")
        link = lambda name, to: lambda work, folder: os.symlink(to, os.path.join(folder, name))
        def regular(name, data):
            def plant(work, folder):
                with open(os.path.join(folder, name), "w") as file:
                    file.write(data)
            return plant
        # name, what is planted in FOLDER, the options, exit status, the names
        # the refusal lists, and what FOLDER holds afterwards: name -> bytes,
        # "->x" a link to x, "fifo", "dir", or None for nothing.
        cases = [
            ("a link to a victim as index.html", link("index.html", "../victim"), [], 73,
             ["index.html"], {"index.html": "->../victim"}),
            ("the same, forced", link("index.html", "../victim"), ["--force"], 0, [],
             {"index.html": "page"}),
            ("a dangling link as the style sheet", link("brevinor.css", "../made"), [], 73,
             ["brevinor.css"], {"brevinor.css": "->../made"}),
            ("the same, forced", link("brevinor.css", "../made"), ["--force"], 0, [],
             {"brevinor.css": "css"}),
            ("a link as the record", link(".brevinor-export", "../victim"), [], 73,
             [".brevinor-export"], {".brevinor-export": "->../victim", "index.html": None}),
            ("the same, forced", link(".brevinor-export", "../victim"), ["--force"], 0, [],
             {".brevinor-export": "record"}),
            ("a FIFO named like a page", lambda work, folder: os.mkfifo(os.path.join(folder, "index.html")),
             [], 73, ["index.html"], {"index.html": "fifo"}),
            ("the same, forced", lambda work, folder: os.mkfifo(os.path.join(folder, "index.html")),
             ["--force"], 0, [], {"index.html": "page"}),
            ("a folder named like a page, forced",
             lambda work, folder: os.makedirs(os.path.join(folder, "text-one.txt.html", "x")),
             ["--force"], 73, [], {"text-one.txt.html": "dir"}),
            ("an icon of the user's", regular("favicon.svg", "<svg/>"), [], 73,
             ["favicon.svg"], {"favicon.svg": b"<svg/>", "index.html": None}),
            ("the same, forced", regular("favicon.svg", "<svg/>"), ["--force"], 0, [],
             {"favicon.svg": "icon"}),
            ("a web root's own index.html", regular("index.html", "my page"), [], 73,
             ["index.html"], {"index.html": b"my page", "brevinor.css": None}),
            ("the same, forced", regular("index.html", "my page"), ["--force"], 0, [],
             {"index.html": "page"}),
            ("a page changed since the export wrote it", changed_page, [], 73,
             ["text-one.txt.html"], {"text-one.txt.html": b"edited by hand"}),
            ("many files of the user's", lambda work, folder: [regular(n, "x")(work, folder) for n in
             ["brevinor.css", "brevinor.js", "index.html", "menu-brevinor.mnu.html",
              "text-one.txt.html", "text-two.txt.html"]], [], 73,
             ["brevinor.css", "brevinor.js", "index.html", "menu-brevinor.mnu.html",
              "text-one.txt.html", "and 1 more"], {"text-two.txt.html": b"x"}),
            ("a record of the old kind, planted",
             planted_record(["notes.txt", "sub", "link", "../victim"]), [], 0, [],
             {"notes.txt": b"notes", "sub": "dir", "link": "->../victim", "index.html": "page"}),
            ("a record of this kind, planted: sizes and hashes not those of the files, "
             "names in a folder, hidden or above",
             planted_record(["brevinor-export record 1", f"5 {notes ^ 1:016x} notes.txt",
                             f"6 {victim:016x} link", f"0 {record_hash(b''):016x} sub",
                             f"6 {victim:016x} ../victim", f"6 {victim:016x} sub/x",
                             f"6 {victim:016x} .hidden"]), [], 0, [],
             {"notes.txt": b"notes", "sub": "dir", "link": "->../victim", "sub/x": b"victim",
              ".hidden": b"victim"}),
            ("a page of the last export the disk no longer has",
             lambda work, folder: exported_before(work, folder), [], 0, [],
             {"text-two.txt.html": None, "text-one.txt.html": "page"}),
            ("a page of the last export the disk no longer has, edited by hand since",
             lambda work, folder: [exported_before(work, folder),
                                   regular("text-two.txt.html", "edited by hand")(work, folder)],
             [], 0, [], {"text-two.txt.html": b"edited by hand", "text-one.txt.html": "page"}),
        ]
        for name, plant, options, status, refused, after in cases:
            with self.subTest(name):
                # Each case in a folder of its own: FOLDER and a victim beside it.
                work = tempfile.mkdtemp(dir=self.work)
                with open(os.path.join(work, "victim"), "w") as file:
                    file.write("victim")
                folder = os.path.join(work, "site")
                os.makedirs(folder)
                plant(work, folder)
                before = self.outside(work)
                disk = self.fewer if name.startswith("a page of the last") else self.disk
                run = export(disk, folder, *options)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(self.outside(work), before)
                if status == 73:
                    line = run.stderr.decode()
                    self.assertTrue(line.startswith("brevinor-export: "), line)
                    for refusedName in refused:
                        self.assertIn(refusedName, line)
                    if refused:
                        self.assertIn("--force", line)
                for entry, wanted in after.items():
                    path = os.path.join(folder, entry)
                    if wanted is None:
                        self.assertFalse(os.path.lexists(path), entry)
                    elif isinstance(wanted, bytes):
                        with open(path, "rb") as file:
                            self.assertEqual(file.read(), wanted, entry)
                    elif wanted.startswith("->"):
                        self.assertEqual(os.readlink(path), wanted[2:], entry)
                    elif wanted == "fifo":
                        self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode), entry)
                    elif wanted == "dir":
                        self.assertTrue(stat.S_ISDIR(os.lstat(path).st_mode), entry)
                    else:
                        self.assertTrue(stat.S_ISREG(os.lstat(path).st_mode), entry)
                        with open(path, "rb") as file:
                            data = file.read()
                        marks = {"page": b"<!DOCTYPE html>", "css": b"brevinor-screen",
                                 "record": b"brevinor-export record", "icon": b"<svg xmlns="}
                        self.assertIn(marks[wanted], data, entry)
                # Never a temporary file left behind.
                self.assertEqual([n for n in os.listdir(folder) if n.endswith(".tmp")], [])


class Head(html.parser.HTMLParser):
    """What a page's <head> says of it: its description (None where it has
    none; a list where it has more than one) and the address of its icon."""

    def __init__(self, path):
        super().__init__()
        self.descriptions, self.icons = [], []
        with open(path, encoding="utf-8") as page:
            self.markup = page.read()
        self.feed(self.markup)

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "meta" and attributes.get("name") == "description":
            self.descriptions.append(attributes.get("content"))
        if tag == "link" and attributes.get("rel") == "icon":
            self.icons.append((attributes.get("href"), attributes.get("type")))


class PageHeads(unittest.TestCase):
    """Every page names its icon, a file of the site the export wrote, and says
    what it is in a description: its title and the disk's, escaped."""

    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_every_page_links_the_sites_icon(self):
        site = os.path.join(self.work, "site")
        self.assertEqual(export(DISK, site).returncode, 0)
        with open(os.path.join(site, "favicon.svg"), "rb") as file:
            icon = file.read()
        self.assertTrue(icon.startswith(b"<svg xmlns=\"http://www.w3.org/2000/svg\""), icon[:40])
        self.assertLess(len(icon), 1024)
        with open(os.path.join(site, ".brevinor-export"), encoding="utf-8") as file:
            self.assertIn(f"{len(icon)} {record_hash(icon):016x} favicon.svg", file.read().splitlines())
        pages = sorted(name for name in os.listdir(site) if name.endswith(".html"))
        for name in pages:
            with self.subTest(page=name):
                self.assertEqual(Head(os.path.join(site, name)).icons, [("favicon.svg", "image/svg+xml")])

    def test_the_description_is_the_page_and_its_disk(self):
        site = os.path.join(self.work, "site")
        self.assertEqual(export(DISK, site).returncode, 0)
        guide = "The brevinor guide"
        cases = [
            ("the main menu, named as the disk", "menu-brevinor.mnu.html", guide),
            ("the opening text", "index.html", "Welcome to brevinor \u2014 " + guide),
            ("a printer page", "print-index.html", "Print this text on: brevnor.1st \u2014 " + guide),
        ]
        for name, page, description in cases:
            with self.subTest(name):
                self.assertEqual(Head(os.path.join(site, page)).descriptions, [description])
        for page in os.listdir(site):
            if page.endswith(".html"):
                with self.subTest(page=page):
                    descriptions = Head(os.path.join(site, page)).descriptions
                    self.assertEqual(len(descriptions), 1)
                    self.assertTrue(descriptions[0].endswith(guide), descriptions)

    def test_a_description_of_markup_quotes_and_controls_is_escaped(self):
        # No headline: the disk is known by its folder's name, control bytes
        # and all; the text's title line has its own quotes and ampersand.
        # With a search (one that fails keeps the marks), the disk's name is
        # the index's metadata of each text page too.
        disk = os.path.join(self.work, 'Odd <&"\x1b\x7f\t\x1f disk')
        make_disk(disk, {"!brevnor.1st": b'Tom & "Jerry"\r\n', "brevinor.mnu": menu(("Leave", ""), headline="")})
        site = os.path.join(self.work, "site")
        run = export(disk, site, "--pagefind=/bin/false")
        self.assertEqual(run.returncode, 0, run.stderr)
        odd = 'Odd <&"     disk'
        with open(os.path.join(site, "index.html"), encoding="utf-8") as file:
            markup = file.read()
        self.assertIn('data-pagefind-filter="disk[content]" content="Odd &lt;&amp;&quot;     disk"', markup)
        self.assertIn('data-pagefind-meta="disk_title[content]" content="Odd &lt;&amp;&quot;     disk"',
                      markup)
        for page, description in [("menu-brevinor.mnu.html", odd),
                                  ("index.html", 'Tom & "Jerry" \u2014 ' + odd)]:
            with self.subTest(page):
                path = os.path.join(site, page)
                head = Head(path)
                self.assertEqual(head.descriptions, [description])
                self.assertIn('content="' + html.escape(description, quote=True).replace("&#x27;", "'")
                              + '"', head.markup)
                assert_utf8_without_controls(self, path)
                self.assertEqual(tidy_errors(path), [])
        # A headline of markup: the disk's title, escaped as the main menu's
        # page title and as the index's metadata of a text page.
        titled = os.path.join(self.work, "titled")
        make_disk(titled, {"!brevnor.1st": b"Opening\r\n",
                           "brevinor.mnu": menu(("One", "!one.txt"), headline="A <b> & c"),
                           "!one.txt": b"One\r\n"})
        run = export(titled, os.path.join(self.work, "titled-site"), "--pagefind=/bin/false")
        self.assertEqual(run.returncode, 0, run.stderr)
        for page, wanted in [("menu-brevinor.mnu.html", "<title>A &lt;b&gt; &amp; c</title>"),
                             ("text-one.txt.html", 'data-pagefind-meta="disk_title[content]" '
                                                   'content="A &lt;b&gt; &amp; c"')]:
            with self.subTest(page):
                path = os.path.join(self.work, "titled-site", page)
                with open(path, encoding="utf-8") as file:
                    self.assertIn(wanted, file.read())
                self.assertEqual(tidy_errors(path), [])


def heavy_text(lines=1021):
    """A text as heavy on a page as a text can be: its every character changes
    colour (blinking and not), on as many lines as a text holds."""
    return (b"<&>&" * 5 + b"<&\r\n") * lines


def heavy_disk(folder, texts):
    """The opening text, a main menu of sub-menus of 20 texts each, every text heavy."""
    files = {"!brevnor.1st": b"Opening text\r\n"}
    count = (texts + 19) // 20
    files["brevinor.mnu"] = menu(*[(f"Part {m}", f"m{m}.mnu") for m in range(count)])
    for m in range(count):
        numbers = range(m * 20, min(texts, m * 20 + 20))
        files[f"m{m}.mnu"] = menu(*[(f"Text {n}", f"!t{n}.txt") for n in numbers])
        for n in numbers:
            files[f"!t{n}.txt"] = heavy_text(200)
    make_disk(folder, files)


class Bounds(unittest.TestCase):
    """What one page may weigh, and the export's memory, whatever the number of pages."""

    LIMIT = 2 << 20  # what the help and the README say a page may weigh

    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_the_heaviest_text_is_a_page_within_the_limit(self):
        disk, site = os.path.join(self.work, "disk"), os.path.join(self.work, "site")
        make_disk(disk, {"!brevnor.1st": heavy_text(), "brevinor.mnu": menu(("Leave", ""))})
        run = export(disk, site)
        self.assertEqual(run.returncode, 0, run.stderr)
        size = os.path.getsize(os.path.join(site, "index.html"))
        self.assertGreater(size, 300_000)  # half its runs the rows' pen, without a span
        self.assertLessEqual(size, self.LIMIT)
        self.assertIn("End of Text", Page(os.path.join(site, "index.html")).text)

    def test_the_heaviest_printer_page_is_within_the_limit(self):
        # Every character of the store a control character, a marked blank in
        # the printout: the most a printer page carries.
        disk, site = os.path.join(self.work, "disk"), os.path.join(self.work, "site")
        make_disk(disk, {"!brevnor.1st": (b"\x1f" * 22 + b"\r\n") * 1021,
                         "brevinor.mnu": menu(("Leave", ""))})
        run = export(disk, site)
        self.assertEqual(run.returncode, 0, run.stderr)
        size = os.path.getsize(os.path.join(site, "print-index.html"))
        self.assertGreater(size, 500_000)
        self.assertLessEqual(size, self.LIMIT)

    def peak_kib(self, texts):
        """The export's peak resident memory (its ru_maxrss by wait4) over a heavy disk."""
        disk = os.path.join(self.work, f"disk{texts}")
        heavy_disk(disk, texts)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}
        # Under the address sanitizer freed memory waits in a quarantine before
        # it is used again: no quarantine, so that the figure is the program's.
        environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0"
        child = subprocess.Popen([EXPORT, disk, "-o", os.path.join(self.work, f"site{texts}")],
                                 env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            _, status, usage = os.wait4(child.pid, 0)
        finally:
            child.returncode = 0
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, child.stderr.read())
        child.stderr.close()
        # A page a text, a menu, and a printer page a text (the opening one too),
        # beside the style, the script, the icon and the record.
        self.assertEqual(len(os.listdir(os.path.join(self.work, f"site{texts}"))),
                         texts + (texts + 19) // 20 + 6 + texts + 1)
        return usage.ru_maxrss

    def test_peak_memory_does_not_grow_with_the_pages(self):
        few, many = self.peak_kib(10), self.peak_kib(200)
        # Each page is written as it is made: 190 more pages of about 190 KB each
        # (some 36 MB) must not raise the peak by a third of that.
        self.assertLess(many, few + 12 * 1024, (few, many))


class CutTexts(unittest.TestCase):
    """A text the viewer's store cuts is exported as the program shows it, cut,
    and said so once on its page and on standard error, exit 1; one that just
    fills the store is whole."""

    def test_a_cut_text_is_said_once(self):
        with tempfile.TemporaryDirectory() as work:
            disk, site = os.path.join(work, "disk"), os.path.join(work, "site")
            # 299 lines of 80 and one of 64: the 23984 characters the store holds.
            full = (b"f" * 80 + b"\r\n") * 299 + b"g" * 64 + b"\r\n"
            make_disk(disk, {"!brevnor.1st": b"Opening text\r\n",
                             "brevinor.mnu": menu(("Big", "!big.txt"), ("More", "more.mnu"),
                                                  ("Full", "!full.txt"), ("Many", "!many.txt")),
                             # The same text from a second menu, by another case of its name.
                             "more.mnu": menu(("Big again", "!BIG.TXT")),
                             "!big.txt": full + b"the line the store leaves out\r\n",
                             "!full.txt": full,
                             "!many.txt": b"line\r\n" * 1022})
            run = export(disk, site)
            self.assertEqual(run.returncode, 1, run.stderr)
            said = [line for line in run.stderr.decode().splitlines() if "search is off" not in line]
            self.assertEqual(len(said), 2, said)
            self.assertRegex(said[0], r"^brevinor-export: !big\.txt \(brevinor\.mnu entry 1\): cut: "
                             r"the viewer's store holds 1021 lines and 23984 characters")
            self.assertRegex(said[1], r"^brevinor-export: !many\.txt \(brevinor\.mnu entry 4\): cut")
            for name, notes in (("text-big.txt.html", 1), ("text-many.txt.html", 1),
                                ("text-full.txt.html", 0), ("index.html", 0)):
                with open(os.path.join(site, name), encoding="utf-8") as f:
                    page = f.read()
                self.assertEqual(page.count('class="brevinor-note"'), notes, name)
                self.assertEqual(tidy_errors(os.path.join(site, name)), [], name)
            # Shown as the program shows it: the left-out line is on no page.
            self.assertNotIn("the line the store leaves out", Page(os.path.join(site, "text-big.txt.html")).text)
            # The same disk without the cut texts exports whole: exit 0.
            os.remove(os.path.join(disk, "!big.txt"))
            os.remove(os.path.join(disk, "!many.txt"))
            with open(os.path.join(disk, "brevinor.mnu"), "wb") as f:
                f.write(menu(("Full", "!full.txt")))
            run = export(disk, site)
            self.assertEqual(run.returncode, 0, run.stderr)


class SiteSize(unittest.TestCase):
    """A disk's site stops at --max-site-size (256M unless given): a disk whose
    pages pass it is not exported, exit 65, and leaves no half site, its last
    export's files taken away with this one's; a file of the user's stays."""

    def test_a_site_past_its_size_is_stopped_and_taken_away(self):
        with tempfile.TemporaryDirectory() as work:
            disk, site = os.path.join(work, "disk"), os.path.join(work, "site")
            heavy_disk(disk, 2)
            self.assertEqual(export(disk, site, "--max-site-size", "1M").returncode, 0)
            os.makedirs(os.path.join(site, "pagefind"))
            with open(os.path.join(site, "mine.txt"), "w") as f:
                f.write("the user's own\n")
            # Eight heavy texts (some 430 kB a page) for a zip of a few kB.
            for n in range(2, 8):
                with open(os.path.join(disk, f"!t{n}.txt"), "wb") as f:
                    f.write(heavy_text(1021))
            with open(os.path.join(disk, "m0.mnu"), "wb") as f:
                f.write(menu(*[(f"Text {n}", f"!t{n}.txt") for n in range(8)]))
            archive = os.path.join(work, "hostile.zip")
            subprocess.run(["zip", "-qr", archive, "."], cwd=disk, check=True, timeout=60)
            self.assertLess(os.path.getsize(archive), 20_000)
            for limit, shown in (("1M", "1 MiB"), ("1500000", "1500000 bytes")):
                run = export(archive, site, "--max-site-size", limit)
                self.assertEqual(run.returncode, 65, run.stderr)
                self.assertRegex(run.stderr.decode(), r"^brevinor-export: its site would weigh more than "
                                 r"%s \(--max-site-size\) after \d+ of its 20 pages: not exported\n$" % shown)
                self.assertEqual(sorted(os.listdir(site)), ["mine.txt", "pagefind"])
            # Within its size the same disk exports whole.
            run = export(archive, site, "--max-site-size", "8M")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(len([n for n in os.listdir(site) if n.endswith(".html")]), 20)
            total = sum(os.path.getsize(os.path.join(site, n)) for n in os.listdir(site)
                        if n.endswith((".html", ".css", ".js")))
            self.assertGreater(total, 1 << 20)
            self.assertLessEqual(total, 8 << 20)

    def test_the_size_given(self):
        with tempfile.TemporaryDirectory() as work:
            for bad in ("0", "", "12X", "-5", "1.5M", "2000G", "M", "99999999999999"):
                run = export(DISK, os.path.join(work, "site"), "--max-site-size=" + bad)
                self.assertEqual(run.returncode, 2, bad)
                self.assertIn(b"--max-site-size takes a size", run.stderr, bad)
            self.assertFalse(os.path.exists(os.path.join(work, "site")))
            help_text = subprocess.run([EXPORT, "--help"], capture_output=True, timeout=60).stdout.decode()
            self.assertIn("256M unless given", help_text)
            self.assertIn("65  the disk's site would weigh more than --max-site-size", help_text)


class BadInput(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    def export_disk(self, files):
        disk, site = os.path.join(self.work, "disk"), os.path.join(self.work, "out", "site")
        names = make_disk(disk, files)
        os.makedirs(os.path.dirname(site))
        run = export(disk, site)
        # Nothing beside FOLDER, nothing in the disk.
        self.assertEqual(os.listdir(os.path.join(self.work, "out")), ["site"])
        self.assertEqual(sorted(os.listdir(disk)), names)
        for name in os.listdir(site):
            if name.endswith(".html"):
                self.assertEqual(tidy_errors(os.path.join(site, name)), [], name)
                assert_utf8_without_controls(self, os.path.join(site, name))
                assert_rows_of_cells(self, os.path.join(site, name))
        return run, site

    def test_bad_disks_give_valid_pages(self):
        opening = b"Opening text\r\n"
        cases = [
            ("a missing target", {"!brevnor.1st": opening,
                                  "brevinor.mnu": menu(("Gone", "!gone.txt"), ("Here", "!here.txt")),
                                  "!here.txt": b"here\r\n"}),
            ("a menu cycle", {"!brevnor.1st": opening, "brevinor.mnu": menu(("On", "b.mnu")),
                              "b.mnu": menu(("Back", "brevinor.mnu"), ("Self", "b.mnu"))}),
            ("names apart only by case", {"!brevnor.1st": opening,
                                          "brevinor.mnu": menu(("Upper", "!A.TXT"), ("Lower", "!a.txt")),
                                          "!A.TXT": b"upper\r\n", "!a.txt": b"lower\r\n"}),
            ("names a URL escapes", {"!brevnor.1st": opening,
                                     "brevinor.mnu": menu(("Odd", "!a b#c%d?e&.txt"), ("Up", "..\\x.mnu")),
                                     "!a b#c%d?e&.txt": b"odd\r\n"}),
            ("a missing target named with bytes of no UTF-8 and an escape",
             {"!brevnor.1st": opening, "brevinor.mnu": menu(("Odd", "!\x82\x1b\x7f\x9b.txt"))}),
            ("a text of markup and controls", {"!brevnor.1st": bytes(range(1, 256)) + b"\r\n<&>\"'{[<\r\n",
                                               "brevinor.mnu": menu(("<b>&amp;", ""))}),
            ("a printer menu of eight choices, two of them no printer",
             {"!brevnor.1st": opening, "brevinor.mnu": menu(("One", "!one.txt")), "!one.txt": b"one\r\n",
              "brevinor.lpt": menu(*[(f"Entry {number}", "") for number in range(1, 9)],
                                   headline="Print on")}),
            ("a text of markup alone", {"!brevnor.1st": b'<b>Tom & "Jerry"</b>\r\n',
                                        "brevinor.mnu": menu(("Leave", ""))}),
            ("no printer menu", {"!brevnor.1st": opening, "brevinor.lpt": None,
                                 "brevinor.mnu": menu(("One", "!one.txt"), ("Two", "!two.txt")),
                                 "!one.txt": b"one\r\n", "!two.txt": b"two\r\n"}),
            ("a printer menu whose entry is missing",
             {"!brevnor.1st": opening, "brevinor.lpt": menu(("LPT1", ""), ("Gone", "gone.mnu")),
              "brevinor.mnu": menu(("One", "!one.txt")), "!one.txt": b"one\r\n"}),
        ]
        for name, files in cases:
            shutil.rmtree(self.work)
            os.makedirs(self.work)
            with self.subTest(name):
                run, site = self.export_disk(files)
                pages = [p for p in os.listdir(site) if p.endswith(".html")]
                for page in pages:
                    self.assertRegex(page, r"^[a-z0-9._-]+$")
                if name.startswith("a missing target named"):
                    self.assertEqual(run.returncode, 1, run.stderr)
                    error = [p for p in pages if p.startswith("text-")]
                    self.assertEqual(len(error), 1, pages)
                    self.assertIn("Runtime error 002", Page(os.path.join(site, error[0])).title)
                elif name == "a missing target":
                    self.assertEqual(run.returncode, 1)
                    self.assertIn(b"!gone.txt", run.stderr)
                    self.assertIn(b"Runtime error 002", run.stderr)
                    gone = Page(os.path.join(site, "text-gone.txt.html"))
                    self.assertIn("Runtime error 002", gone.text)
                    self.assertIn("text-here.txt.html", pages)
                    # A text that does not open has no printer menu.
                    self.assertNotIn("print-text-gone.txt.html", pages)
                    self.assertIn("print-text-here.txt.html", pages)
                elif name == "no printer menu":
                    # F1 in any text ends the program: each text's printer page
                    # says so, and one line for them all.
                    self.assertEqual(run.returncode, 1, run.stderr)
                    lines = [line for line in run.stderr.decode().splitlines()
                             if "search is off" not in line]
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("brevinor.lpt", lines[0])
                    self.assertIn("Runtime error 002", lines[0])
                    for text in ["index.html", "text-one.txt.html", "text-two.txt.html"]:
                        printer = Page(os.path.join(site, "print-" + text))
                        self.assertIn("Runtime error 002", printer.title)
                        self.assertIn(text, printer.links)
                elif name == "a printer menu whose entry is missing":
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertIn(b"gone.mnu (brevinor.lpt entry 2): Runtime error 002", run.stderr)
                    self.assertIn("Runtime error 002", Page(os.path.join(site, "menu-gone.mnu.html")).title)
                    self.assertEqual(Page(os.path.join(site, "print-text-one.txt.html")).entries,
                                     ["text-one.txt.html", "menu-gone.mnu.html"])
                elif name == "names a URL escapes":
                    # "..\x.mnu" is not on the disk: a page of its own, inside FOLDER.
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertIn("menu-.._x.mnu.html", pages)
                    self.assertIn("text-a_b_c_d_e_.txt.html", pages)
                else:
                    self.assertEqual(run.returncode, 0, run.stderr)
                if name == "names apart only by case":
                    texts = sorted(p for p in pages if p.startswith("text-a"))
                    self.assertEqual(len(texts), 2)
                    shown = {Page(os.path.join(site, p)).text.split("\n")[0].strip() for p in texts}
                    self.assertEqual(shown, {"upper", "lower"})
                if name == "a text of markup and controls":
                    # The saved text is what LPT1 gets, control characters and
                    # all, each byte in Unicode by code page 437.
                    printer = os.path.join(self.work, "lpt1.out")
                    environment = {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}
                    environment["BREVINOR_LPT1"] = printer
                    shot = subprocess.run([SHOT, "--keys", "F1 Enter", "-o", os.path.join(self.work, "s.txt"),
                                           os.path.join(self.work, "disk")], env=environment,
                                          capture_output=True, timeout=60)
                    self.assertEqual(shot.returncode, 0, shot.stderr)
                    with open(printer, "rb") as file:
                        printed = file.read()
                    self.assertEqual(printed[-1:], b"\x0c")  # entry 1: a form feed after the text
                    with open(os.path.join(site, "print-index.html"), encoding="utf-8") as file:
                        self.assertEqual(saved_text(file.read()), printed[:-1].decode("cp437"))
                    self.assertIn(b"\x01", printed)
                if name.startswith("a printer menu of eight"):
                    # Entries 4 and 8 print nothing: they go back to the text alone.
                    entries = []
                    reader = html.parser.HTMLParser()
                    reader.handle_starttag = lambda tag, attributes: entries.append(
                        {k: v for k, v in attributes if k in ("href", "data-print", "data-leaves")}) \
                        if "brevinor-entry" in (dict(attributes).get("class") or "").split() else None
                    with open(os.path.join(site, "print-text-one.txt.html"), encoding="utf-8") as file:
                        reader.feed(file.read())
                    self.assertEqual(entries, [{"href": "text-one.txt.html", "data-print": str(number)}
                                               if number not in (4, 8) else
                                               {"href": "text-one.txt.html", "data-leaves": "back"}
                                               for number in range(1, 9)])
                if name == "a text of markup alone":
                    # The printout the printer page prints holds the text's "&" and
                    # '"' as text ("<" and ">" are the viewer's markup, not printed).
                    with open(os.path.join(site, "print-index.html"), encoding="utf-8") as file:
                        markup = file.read()
                    printout = re.search(r'<pre id="brevinor-printout"[^>]*>\n(.*?)</pre>', markup, re.S)
                    self.assertEqual(printout.group(1), "bTom &amp; &quot;Jerry&quot;/b\n")
                if name == "a menu cycle":
                    self.assertEqual(sorted(pages), ["index.html", "menu-b.mnu.html",
                                                     "menu-brevinor.mnu.html", "print-index.html"])

    def test_targets_outside_the_disk_are_never_published(self):
        """A target that climbs out of a folder disk, or leads out of it by a
        link, gets a page saying it is not exported and a line; the host file's
        bytes are on no page, whatever the disk's form."""
        secret = "host file, not for the site"
        for victim in ["victim.txt", "other.txt"]:
            with open(os.path.join(self.work, victim), "w") as file:
                file.write(secret + "\r\n")
        with open(os.path.join(self.work, "outside.mnu"), "wb") as file:
            file.write(menu(("Secret", "!victim.txt"), headline=secret))
        disk = os.path.join(self.work, "disk")
        make_disk(disk, {"!brevnor.1st": b"Opening text\r\n", "!here.txt": b"here\r\n",
                         "brevinor.mnu": menu(("Up", "!/../../victim.txt"), ("Link", "!link.txt"),
                                              ("Menu", "..\\outside.mnu"), ("Here", "!here.txt"),
                                              ("Beside", "!leak.txt"))})
        os.makedirs(os.path.join(disk, "!"))
        os.symlink("../other.txt", os.path.join(disk, "!link.txt"))
        # A folder beside the disk whose name starts with the disk's is no part of it.
        os.makedirs(os.path.join(self.work, "disk-private"))
        with open(os.path.join(self.work, "disk-private", "secret.txt"), "w") as file:
            file.write(secret + "\r\n")
        os.symlink("../disk-private/secret.txt", os.path.join(disk, "!leak.txt"))
        archive = os.path.join(self.work, "disk.zip")
        subprocess.run(["zip", "-q", "-r", "-y", archive, "."], cwd=disk, check=True)
        for form, named in [("folder", disk), ("zip", archive)]:
            with self.subTest(form):
                site = os.path.join(self.work, "site-" + form)
                run = export(named, site)
                self.assertEqual(run.returncode, 1, run.stderr)
                for name in os.listdir(site):
                    with open(os.path.join(site, name), encoding="utf-8") as file:
                        self.assertNotIn(secret, file.read(), name)
                    if name.endswith(".html"):
                        self.assertEqual(tidy_errors(os.path.join(site, name)), [], name)
                        assert_utf8_without_controls(self, os.path.join(site, name))
                self.assertIn("here", Page(os.path.join(site, "text-here.txt.html")).text)
                if form == "folder":
                    for target in [b"!/../../victim.txt", b"!link.txt", b"..\\outside.mnu", b"!leak.txt"]:
                        line = [l for l in run.stderr.split(b"\n") if l.startswith(b"brevinor-export: " + target)]
                        self.assertEqual(len(line), 1, run.stderr)
                        self.assertIn(b"outside the disk", line[0])
                    for page in ["text-link.txt.html", "text-leak.txt.html"]:
                        self.assertIn("outside the disk", Page(os.path.join(site, page)).text)

    def test_bad_command_lines(self):
        for arguments, status in [([EXPORT, DISK], 2), ([EXPORT, "-o", self.work], 2),
                                  ([EXPORT, "--bogus", DISK, "-o", self.work], 2),
                                  ([EXPORT, os.path.join(self.work, "none"), "-o",
                                    os.path.join(self.work, "site")], 66)]:
            with self.subTest(arguments=arguments[1:]):
                run = subprocess.run(arguments, capture_output=True)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertTrue(run.stderr.startswith(b"brevinor-export: "))

    def test_the_code_page_joined_to_its_option_and_the_end_of_the_options(self):
        # "--codepage=N" as "--codepage N"; after "--" a DISK may start with "-",
        # and may be named as an option is, that of another mode too.
        for name in ("-disk", "-x", "--list"):
            shutil.copytree(DISK, os.path.join(self.work, name))
        for arguments, status in [(["--codepage=850", "-o", "a", DISK], 0),
                                  (["--codepage=x", "-o", "b", DISK], 2),
                                  (["-o", "c", "--", "-disk"], 0),
                                  (["-o", "d", "-disk"], 2),
                                  (["-o", "e", "--", "-x"], 0),
                                  (["-o", "f", "-x"], 2),
                                  (["-og", "--", "--list"], 0)]:
            with self.subTest(arguments=arguments):
                run = subprocess.run([os.path.abspath(EXPORT), *arguments], capture_output=True, cwd=self.work)
                self.assertEqual(run.returncode, status, run.stderr)
                folder = arguments[arguments.index("-o") + 1] if "-o" in arguments else "g"
                self.assertEqual(os.path.isfile(os.path.join(self.work, folder, "index.html")),
                                 status == 0)


class OptionLists(unittest.TestCase):
    """The options --help lists, made from the program's table of options, are
    those the build's man page and bash completion name, no more and no fewer:
    an option added to the table without them fails here. The build's folder is
    the one brevinor-export is in."""

    BUILD = os.path.dirname(os.path.abspath(EXPORT))
    # An option as --help writes it: -o, --output (not its =FOLDER), or -- alone.
    OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][\w-]*|--(?![\w-]))")

    def help_options(self):
        run = subprocess.run([EXPORT, "--help"], capture_output=True, text=True, check=True)
        listed = run.stdout.split("\nOptions:\n", 1)[1].split("\n\n", 1)[0]
        found = set()
        for line in listed.splitlines():
            if re.match(r" {2,6}-", line):
                found |= set(self.OPTION.findall(re.split(r"\s{2,}", line.strip())[0]))
        return found

    def complete(self, *words):
        """What the build's completion offers for the words, the last being completed."""
        script = ('source "$1"; shift; COMP_WORDS=(brevinor-export "$@"); COMP_CWORD=$#; '
                  '_brevinor_export; printf "%s\\n" "${COMPREPLY[@]}"')
        run = subprocess.run(["bash", "-c", script, "bash",
                              os.path.join(self.BUILD, "packaging", "brevinor.bash"), *words],
                             capture_output=True, text=True, cwd=self.work)
        self.assertEqual(run.returncode, 0, run.stderr)
        return sorted(line for line in run.stdout.splitlines() if line)

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def test_the_man_page_and_the_completion_name_the_options_of_help(self):
        options = self.help_options()
        self.assertTrue({"-o", "--output", "--collection", "-j", "--jobs", "--list", "-h",
                         "--help", "-V", "--version", "--"} <= options, options)
        with open(os.path.join(self.BUILD, "man", "brevinor-export.1"), encoding="utf-8") as f:
            page = f.read()
        items = page.split("\n.Sh OPTIONS\n", 1)[1].split("\n.Sh ", 1)[0]
        in_man = {"-" + word.replace("\\-", "-") for line in items.splitlines()
                  if line.startswith(".It ") for word in re.findall(r"\bFl (\S+)", line)}
        self.assertEqual(in_man, options)
        self.assertEqual(set(self.complete("-")), options)

    def test_the_completion_of_the_values(self):
        os.mkdir(os.path.join(self.work, "sub"))
        open(os.path.join(self.work, "old.zip"), "w").close()
        for words, expected in [(["--output", ""], ["sub"]), (["-o", "s"], ["sub"]),
                                (["--collection", ""], ["sub"]), (["--list", "s"], ["sub"]),
                                (["--codepage", "=", "86"],
                                 ["860", "861", "862", "863", "865", "866", "869"]),
                                (["--jobs", ""], []), (["--coll"], ["--collection"])]:
            with self.subTest(words):
                self.assertEqual(self.complete(*words), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
