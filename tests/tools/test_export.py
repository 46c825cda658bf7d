#!/usr/bin/env python3
"""brevinor-export as a user runs it: the sample disk as a site whose every page
passes tidy and whose links reach the pages the program would open; bad disks
(a missing target, a cycle, names apart only by case or full of characters a
URL escapes, a text of markup and control characters) still give valid pages,
exit 1 where a target is missing, and write nothing outside FOLDER.

    test_export.py BREVINOR_EXPORT BREVINOR_SHOT SOURCE_DIR
"""
import html
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

EXPORT, SHOT, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
DISK = os.path.join(SOURCE, "disk")


def export(disk, folder, *arguments):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}
    return subprocess.run([EXPORT, *arguments, disk, "-o", folder], capture_output=True,
                          env=environment)


def tidy_errors(path):
    """tidy's errors (not its warnings) of a page."""
    run = subprocess.run(["tidy", "-q", "-e", "--gnu-emacs", "yes", path], capture_output=True)
    return [line for line in run.stderr.decode().splitlines() if "Error:" in line]


class Page(html.parser.HTMLParser):
    """A page's title, lang, links and the text of its screens."""

    def __init__(self, path):
        super().__init__()
        self.title, self.lang, self.links, self.entries, self.text = "", None, [], [], ""
        self.in_title, self.screens, self.depth = False, 0, 0
        with open(path, encoding="utf-8") as page:
            self.feed(page.read())

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "html":
            self.lang = attributes.get("lang")
        if tag == "title":
            self.in_title = True
        if tag == "a":
            self.links.append(attributes["href"])
        if tag == "pre":
            self.screens += 1
            self.depth = 1 if "brevinor-keys" not in attributes.get("class", "") else 0
        if "brevinor-entry" in (attributes.get("class") or ""):
            self.entries.append(attributes.get("href"))

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        if tag == "pre":
            self.depth = 0

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        elif self.depth:
            self.text += data


def make_disk(folder, files):
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)


def menu(*entries, headline="Bad input"):
    lines = [f'HEADLINE "{headline}"', 'STATUS "status"']
    lines += [f'SELECTION "{label}" "{target}"' for label, target in entries]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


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
                page = Page(path)
                self.assertEqual(page.lang, "en")
                self.assertTrue(page.title.strip())
                self.assertRegex(name, r"^[a-z0-9._-]+$")
                for link in page.links:
                    target = link.split("#")[0]
                    if target:
                        self.assertTrue(os.path.exists(os.path.join(self.site, target)), link)

    def test_menu_entries_open_what_the_program_opens(self):
        main = Page(os.path.join(self.site, "menu-brevinor.mnu.html"))
        self.assertEqual(main.title, "The brevinor guide")
        # The first entry opens the welcome text, the last one leaves: not a link.
        self.assertEqual(main.entries[0], "text-welcome.txt.html")
        self.assertIsNone(main.entries[-1])
        self.assertIn("Welcome: what brevinor is", main.text)
        index = Page(os.path.join(self.site, "index.html"))
        self.assertIn("menu-brevinor.mnu.html", index.links)
        # The whole of a long text on one page, down to the end line.
        guide = Page(os.path.join(self.site, "text-guide.txt.html"))
        self.assertIn("End of Text", guide.text)
        self.assertGreater(guide.text.count("\n"), 100)

    def test_the_menu_page_is_the_program_screen(self):
        shown = subprocess.run([SHOT, "--keys", "Esc", "--format", "txt", "-o", "-", DISK],
                               capture_output=True).stdout.decode().split("\n")[:25]
        page = Page(os.path.join(self.site, "menu-brevinor.mnu.html"))
        self.assertEqual(page.text.split("\n")[:25], shown)

    def test_running_again_replaces_only_what_it_wrote(self):
        other = os.path.join(self.work, "again")
        self.assertEqual(export(DISK, other).returncode, 0)
        mine = os.path.join(other, "notes.txt")
        with open(mine, "w") as file:
            file.write("mine")
        stale = os.path.join(other, "menu-brevinor.mnu.html")
        with open(stale, "w") as file:
            file.write("stale")
        self.assertEqual(export(DISK, other).returncode, 0)
        self.assertTrue(os.path.exists(mine))
        with open(stale) as file:
            self.assertIn("<!DOCTYPE html>", file.read())


class BadInput(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    def export_disk(self, files):
        disk, site = os.path.join(self.work, "disk"), os.path.join(self.work, "out", "site")
        make_disk(disk, files)
        os.makedirs(os.path.dirname(site))
        run = export(disk, site)
        # Nothing beside FOLDER, nothing in the disk.
        self.assertEqual(os.listdir(os.path.join(self.work, "out")), ["site"])
        self.assertEqual(sorted(os.listdir(disk)), sorted(files))
        for name in os.listdir(site):
            if name.endswith(".html"):
                self.assertEqual(tidy_errors(os.path.join(site, name)), [], name)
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
            ("a text of markup and controls", {"!brevnor.1st": bytes(range(1, 256)) + b"\r\n<&>\"'{[<\r\n",
                                               "brevinor.mnu": menu(("<b>&amp;", ""))}),
        ]
        for name, files in cases:
            shutil.rmtree(self.work)
            os.makedirs(self.work)
            with self.subTest(name):
                run, site = self.export_disk(files)
                pages = [p for p in os.listdir(site) if p.endswith(".html")]
                for page in pages:
                    self.assertRegex(page, r"^[a-z0-9._-]+$")
                if name == "a missing target":
                    self.assertEqual(run.returncode, 1)
                    self.assertIn(b"!gone.txt", run.stderr)
                    self.assertIn(b"Runtime error 002", run.stderr)
                    gone = Page(os.path.join(site, "text-gone.txt.html"))
                    self.assertIn("Runtime error 002", gone.text)
                    self.assertIn("text-here.txt.html", pages)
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
                if name == "a menu cycle":
                    self.assertEqual(sorted(pages), ["index.html", "menu-b.mnu.html",
                                                     "menu-brevinor.mnu.html"])

    def test_bad_command_lines(self):
        for arguments, status in [([EXPORT, DISK], 2), ([EXPORT, "-o", self.work], 2),
                                  ([EXPORT, "--bogus", DISK, "-o", self.work], 2),
                                  ([EXPORT, os.path.join(self.work, "none"), "-o",
                                    os.path.join(self.work, "site")], 66)]:
            with self.subTest(arguments=arguments[1:]):
                run = subprocess.run(arguments, capture_output=True)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertTrue(run.stderr.startswith(b"brevinor-export: "))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
