#!/usr/bin/env python3
"""brevinor-export --collection as a user runs it, over a collection of about 30
entries made here by the real tools (folders, zip, 7z, FAT images by mkfs.fat
and mcopy, files that are no disk, a broken zip, a two-disk zip, names that
come out the same once made safe): the catalogue's disks and their order, the
skipped and failed page, the exit status; a second run after one disk changes,
one goes and one comes; GNU parallel's site equals -j's, file for file; a run
killed part way leaves every disk's site whole; a terminal sees the progress
bar, a pipe the summary alone; links in a folder disk and a site inside one;
a worker out of memory under a limit (RLIMIT_AS), which cannot run under
AddressSanitizer and is skipped there. The collection writes only inside SITE
and only what it owns: never through a link planted in SITE, never over a
user's file (refused before anything is written), never into DIR itself, never
acting on a tampered record; a second run over one SITE is refused while the
first runs; pagefind runs again only when what it indexes changed.

    test_collection.py BREVINOR_EXPORT [plain|asan]
"""
import ctypes
import fcntl
import filecmp
import hashlib
import html
import html.parser
import os
import pty
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

EXPORT = sys.argv[1]
ASAN = len(sys.argv) > 2 and sys.argv[2] == "asan"
ENVIRONMENT = {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}


def run(*arguments, **keywords):
    return subprocess.run([EXPORT, *arguments], capture_output=True, env=ENVIRONMENT, timeout=120,
                          **keywords)


def write_dos(path, lines, mode="w"):
    with open(path, mode, newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


def write_disk(folder, headline, texts, opening=None):
    """A disk of a main menu, its texts and the printer menu; headline None:
    an opening text alone."""
    os.makedirs(folder, exist_ok=True)
    write_dos(os.path.join(folder, "!brevnor.1st"),
              [opening or "  Welcome to " + (headline or "a disk"), "", "Press Esc for the menu."])
    if headline is None:
        return
    menu = ['HEADLINE "%s"' % headline]
    for number, words in enumerate(texts, 1):
        name = "!text%d.txt" % number
        menu.append('SELECTION " Text %d " %s' % (number, name))
        write_dos(os.path.join(folder, name), [words])
    menu.append('SELECTION " Leave "')
    write_dos(os.path.join(folder, "brevinor.mnu"), menu)
    write_dos(os.path.join(folder, "brevinor.lpt"),
              ['HEADLINE "Print on"', 'SELECTION " LPT1 "', 'SELECTION " LPT2 "'])


def zip_folder(folder, archive):
    subprocess.run(["zip", "-qrX", os.path.abspath(archive), "."], cwd=folder, check=True)


def seven_zip_folder(folder, archive):
    subprocess.run([shutil.which("7zz") or "7z", "a", "-bd", "-y", os.path.abspath(archive), "."], cwd=folder, check=True,
                   capture_output=True)


def fat_image(folder, image):
    subprocess.run(["mkfs.fat", "-C", image, "1440"], check=True, capture_output=True)
    files = [os.path.join(folder, name) for name in sorted(os.listdir(folder))]
    subprocess.run(["mcopy", "-i", image, *files, "::"], check=True, capture_output=True)


def make_collection(top, work):
    """The collection, and the catalogue it should give: (title, from) for each
    disk, the from of each skipped entry and of each failed one."""
    disks, skipped, failed = [], [], []

    def folder_disk(path, headline, **keywords):
        write_disk(os.path.join(top, path), headline, ["words of " + path, "more of " + path],
                   **keywords)
        disks.append((headline, path))

    def packed(path, headline, pack):
        source = os.path.join(work, "src-" + re.sub(r"\W", "_", path))
        write_disk(source, headline, ["packed words of " + path])
        os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
        pack(source, os.path.join(top, path))
        disks.append((headline, path))

    for number, letter in enumerate("ABCDEFGH"):
        folder_disk("shelf%d/Disk %s" % (number % 3, letter), "Folder disk %s" % letter)
    folder_disk("Deep/er/still/bottom", "The deepest disk")
    folder_disk("My Disk", "Colliding one")
    folder_disk("my_disk", "Colliding two")
    folder_disk("MY DISK!", "Colliding three")
    folder_disk("catalogue", "A disk named as the catalogue's folder")
    write_disk(os.path.join(top, "opening-only"), None, [], opening="   Only an opening text here")
    disks.append(("Only an opening text here", "opening-only"))
    for number in range(5):
        packed("zips/zip%d.zip" % number, "Zipped disk %d" % number, zip_folder)
    packed("zips/Zip 0.zip", "Zipped disk with a blank", zip_folder)
    for number in range(2):
        packed("sevens/seven%d.7z" % number, "Seven-zipped disk %d" % number, seven_zip_folder)
    for number in range(2):
        packed("images/floppy%d.img" % number, "FAT image disk %d" % number, fat_image)

    with open(os.path.join(top, "notes.txt"), "w") as f:
        f.write("not a disk\n")
    skipped.append("notes.txt")
    open(os.path.join(top, "empty.img"), "w").close()
    skipped.append("empty.img")
    os.makedirs(os.path.join(top, "papers"))
    with open(os.path.join(top, "papers", "readme.md"), "w") as f:
        f.write("# a folder of no disk: walked, its file skipped\n")
    skipped.append("papers/readme.md")
    plain = os.path.join(work, "plain")
    os.makedirs(plain)
    with open(os.path.join(plain, "letter.txt"), "w") as f:
        f.write("a zip of no disk\n")
    zip_folder(plain, os.path.join(top, "zips/letters.zip"))
    skipped.append("zips/letters.zip")
    two = os.path.join(work, "two")
    write_disk(os.path.join(two, "DISK1"), "First floppy", ["one"])
    write_disk(os.path.join(two, "DISK2"), "Second floppy", ["two"])
    zip_folder(two, os.path.join(top, "zips/two-floppies.zip"))
    # A set of two floppies in one zip: two disks, each named inside it.
    disks.append(("First floppy", "zips/two-floppies.zip/DISK1"))
    disks.append(("Second floppy", "zips/two-floppies.zip/DISK2"))
    with open(os.path.join(top, "zips/zip1.zip"), "rb") as f:
        whole = f.read()
    with open(os.path.join(top, "zips/broken.zip"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    failed.append("zips/broken.zip")
    return disks, skipped, failed


class Catalogue(html.parser.HTMLParser):
    """The disks of a catalogue page: each card's link, title, picture and facts."""

    def __init__(self, path):
        super().__init__()
        self.cards, self.items, self.text, self.h3 = [], [], None, False
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "h3":
            self.h3 = True
        if tag == "a" and self.h3:
            self.cards.append({"href": attributes["href"], "title": ""})
        if tag == "img" and self.cards:
            self.cards[-1]["img"] = attributes
        if tag in ("dd", "li"):
            self.text = ""

    def handle_endtag(self, tag):
        if tag == "h3":
            self.h3 = False
        if tag in ("dd", "li") and self.text is not None:
            (self.cards[-1].setdefault("facts", []) if tag == "dd" else self.items).append(self.text)
            self.text = None

    def handle_data(self, data):
        if self.h3 and self.cards:
            self.cards[-1]["title"] += data
        if self.text is not None:
            self.text += data


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def tree(folder):
    """Every file under the folder: its path and bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


class Collection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="brevinor-collection-")
        cls.top = os.path.join(cls.work, "shelf")
        os.makedirs(cls.top)
        cls.disks, cls.skipped, cls.failed = make_collection(cls.top, cls.work)
        cls.site = os.path.join(cls.work, "site")
        cls.first = run("--collection", cls.top, "-o", cls.site, "-j", "4")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def name_of(self, entry):
        named = run("--name-of", self.top, entry)
        self.assertEqual(named.returncode, 0, named.stderr)
        return named.stdout.decode().strip()

    def test_the_catalogue_lists_every_disk_in_order(self):
        self.assertEqual(self.first.returncode, 1, self.first.stderr)  # the broken zip
        self.assertGreaterEqual(len(self.disks) + len(self.skipped) + len(self.failed), 30)
        catalogue = Catalogue(os.path.join(self.site, "index.html"))
        # Under their groups: the top of the shelf first, then its folders by name.
        def group(source):
            return (0, "") if "/" not in source else (1, source.split("/")[0].lower())
        expected = sorted(self.disks, key=lambda disk: (group(disk[1]), disk[0].lower(), disk[1]))
        self.assertEqual([card["title"] for card in catalogue.cards], [t for t, _ in expected])
        for card, (title, source) in zip(catalogue.cards, expected):
            name = self.name_of(source)
            self.assertEqual(card["href"], name + "/index.html")
            self.assertTrue(os.path.isfile(os.path.join(self.site, card["href"])), card)
            self.assertEqual(card["img"]["src"], "catalogue/%s.png" % name)
            # Fetched as it nears the view, its room kept until then.
            self.assertEqual((card["img"]["loading"], card["img"]["decoding"]), ("lazy", "async"))
            self.assertEqual((card["img"]["width"], card["img"]["height"]), ("320", "200"))
            self.assertEqual(card["img"]["alt"], "The main menu of " + title)
            self.assertEqual(png_size(os.path.join(self.site, card["img"]["src"])), (320, 200))
            # And at twice the size, for a screen of twice the pixels: the VGA's own.
            dense = "catalogue/%s@2x.png" % name
            self.assertEqual(card["img"]["srcset"], "catalogue/%s.png 1x, %s 2x" % (name, dense))
            self.assertEqual(png_size(os.path.join(self.site, dense)), (640, 400))
            self.assertEqual(card["facts"][1], source)
            # The main menu's page is there even where it says why it does not open.
            self.assertRegex(card["facts"][0], r"^1 menu, \d+ texts?, [\d.]+ (bytes|kB|MB)$")

    def test_names_are_safe_distinct_and_collisions_get_a_suffix(self):
        names = {source: self.name_of(source) for _, source in self.disks}
        self.assertEqual(len(set(names.values())), len(names))
        for name in names.values():
            self.assertRegex(name, r"^[a-z0-9_][a-z0-9._-]*$")
        self.assertEqual(names["shelf1/Disk B"], "shelf1-disk_b")
        for source in ("My Disk", "my_disk", "catalogue"):
            self.assertRegex(names[source], r"^(my_disk|catalogue)-[0-9a-f]{8}$", source)
        self.assertEqual(names["MY DISK!"], "my_disk_")
        listed = dict(line.split("\t") for line in
                      run("--list", self.top).stdout.decode().splitlines())
        self.assertEqual(sorted(listed), sorted(names.values()))

    def test_skipped_and_failed_entries_have_their_page(self):
        page = Catalogue(os.path.join(self.site, "skipped.html"))
        listed = {item.split(": ")[0]: item for item in page.items}
        # The disk of an opening text alone is exported with problems: its
        # main menu, and the printer menu of its text, do not open.
        problems = ["brevinor.lpt (F1 in a text)", "brevinor.mnu (the opening text)"]
        self.assertEqual(sorted(listed), sorted(self.skipped + self.failed + problems))
        self.assertIn("Runtime error 002", listed["brevinor.mnu (the opening text)"])
        self.assertIn("not a folder, an archive or a FAT disk image", listed["notes.txt"])
        self.assertIn("truncated", listed["zips/broken.zip"])
        with open(os.path.join(self.site, "skipped.html"), encoding="utf-8") as f:
            text = f.read()
        self.assertLess(text.index("zips/broken.zip"), text.index("<h2>Skipped"))
        # On standard error, not a terminal: the summary alone (the failure is
        # on the page of the skipped and failed entries).
        lines = self.first.stderr.decode().splitlines()
        self.assertRegex(lines[0], r"^brevinor-export: %d disks \(%d exported, 0 unchanged\), \d+ "
                         r"pages, %d skipped, 1 failed, 1 with problems, site [\d.]+ [kMG]B(; search is off: .*)?$"
                         % (len(self.disks), len(self.disks), len(self.skipped)))
        self.assertEqual(lines[1:], [])
        self.assertNotIn(b"\r", self.first.stderr)

    def test_every_page_names_the_icon_and_says_what_it_is(self):
        # The catalogue's pages the icon in its folder, a disk's pages their own.
        with open(os.path.join(self.site, "catalogue", "favicon.svg"), "rb") as f:
            icon = f.read()
        self.assertTrue(icon.startswith(b"<svg "), icon[:20])
        with open(os.path.join(self.site, "catalogue", ".brevinor-export"), encoding="utf-8") as f:
            self.assertIn("favicon.svg", [line.split(" ", 2)[-1] for line in f.read().splitlines()])
        name = self.name_of("shelf1/Disk B")
        with open(os.path.join(self.site, name, "favicon.svg"), "rb") as f:
            self.assertEqual(f.read(), icon)
        link = '<link rel="icon" href="%s" type="image/svg+xml">'
        cases = [
            ("index.html", "catalogue/favicon.svg",
             "The collection: %d disks, each as the program shows it" % len(self.disks)),
            ("skipped.html", "catalogue/favicon.svg",
             "The entries of the collection skipped, failed or exported with problems, and why"),
            (name + "/menu-brevinor.mnu.html", "favicon.svg", "Folder disk B"),
        ]
        for page, href, description in cases:
            with self.subTest(page):
                with open(os.path.join(self.site, page), encoding="utf-8") as f:
                    markup = f.read()
                self.assertEqual(markup.count(link % href), 1)
                self.assertEqual(re.findall(r'<meta name="description" content="([^"]*)">', markup),
                                 [description])

    def test_a_disks_key_line_ends_with_the_catalogue_alone(self):
        # The program's keys, then the way back to the catalogue at the row's
        # end, with no "; " left between them.
        folder = os.path.join(self.site, self.name_of("shelf1/Disk B"))
        for page in ("index.html", "menu-brevinor.mnu.html", "text-text1.txt.html",
                     "print-text-text1.txt.html"):
            with self.subTest(page):
                with open(os.path.join(folder, page), encoding="utf-8") as f:
                    keys = re.search(r'<nav class="brevinor-screen brevinor-keys".*?</nav>', f.read(), re.S)
                line = html.unescape(re.sub(r"<[^>]*>|\n", "", keys.group(0)))
                self.assertEqual(len(line), 80, line)
                self.assertRegex(line, r"[^;\s] +Catalogue $")

    def test_every_page_is_valid_html(self):
        for page in ("index.html", "skipped.html"):
            checked = subprocess.run(["tidy", "-q", "-e", os.path.join(self.site, page)],
                                     capture_output=True)
            self.assertNotIn(b"Error:", checked.stderr, page)


class Copies(unittest.TestCase):
    """One disk kept as a folder, a zip, a FAT image and a disk of a set is one
    card and one site, unless each copy is asked for."""

    def shelf(self, work):
        top = os.path.join(work, "shelf")
        family = os.path.join(top, "family")
        write_disk(family, "Family notes", ["Zucchini soup", "Aunt's letters"])
        zip_folder(family, os.path.join(top, "family.zip"))
        fat_image(family, os.path.join(top, "family.img"))
        two = os.path.join(work, "two")
        write_disk(os.path.join(two, "DISK1"), "Other floppy", ["other words"])
        shutil.copytree(family, os.path.join(two, "DISK2"))
        zip_folder(two, os.path.join(top, "set.zip"))
        return top

    def cards(self, site):
        catalogue = Catalogue(os.path.join(site, "index.html"))
        return [(card["title"], card["href"], card["facts"][1:]) for card in catalogue.cards]

    def test_copies_of_a_disk_share_the_first_ones_card_and_site(self):
        with tempfile.TemporaryDirectory() as work:
            top, site = self.shelf(work), os.path.join(work, "site")
            first = run("--collection", top, "-o", site)
            self.assertEqual(first.returncode, 0, first.stderr)
            one = [("Family notes", "family/index.html",
                    ["family", "family.img, family.zip, set.zip/DISK2"]),
                   ("Other floppy", "set.zip-disk1/index.html", ["set.zip/DISK1"])]
            self.assertEqual(self.cards(site), one)
            # The copies' work is not told: two disks, each exported once.
            self.assertIn(b"brevinor-export: 2 disks (2 exported, 0 unchanged)", first.stderr)
            for copy in ("family.zip", "family.img", "set.zip-disk2"):
                self.assertFalse(os.path.exists(os.path.join(site, copy)), copy)
                self.assertFalse(os.path.exists(os.path.join(site, "catalogue", copy + ".png")))
            # Unchanged, the run exports nothing and says the same.
            again = run("--collection", top, "-o", site)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertIn(b"(0 exported, 2 unchanged)", again.stderr)
            self.assertEqual(self.cards(site), one)
            # The copy that had the site goes: the next by path takes it over.
            shutil.rmtree(os.path.join(top, "family"))
            moved = run("--collection", top, "-o", site)
            self.assertEqual(moved.returncode, 0, moved.stderr)
            self.assertEqual(self.cards(site), [
                ("Family notes", "family.img/index.html", ["family.img", "family.zip, set.zip/DISK2"]),
                one[1]])
            self.assertFalse(os.path.exists(os.path.join(site, "family")))
            self.assertTrue(os.path.isfile(os.path.join(site, "catalogue", "family.img.png")))
            # A copy that changes is a disk of its own.
            write_dos(os.path.join(work, "extra.txt"), ["more"])
            subprocess.run(["zip", "-qj", os.path.join(top, "family.zip"),
                            os.path.join(work, "extra.txt")], check=True)
            changed = run("--collection", top, "-o", site)
            self.assertEqual(changed.returncode, 0, changed.stderr)
            self.assertEqual([card[1] for card in self.cards(site)],
                             ["family.img/index.html", "family.zip/index.html",
                              "set.zip-disk1/index.html"])

    def test_each_copy_gives_every_copy_its_card(self):
        with tempfile.TemporaryDirectory() as work:
            top, site = self.shelf(work), os.path.join(work, "site")
            self.assertEqual(run("--collection", top, "-o", site).returncode, 0)
            each = run("--collection", top, "-o", site, "--each-copy")
            self.assertEqual(each.returncode, 0, each.stderr)
            cards = self.cards(site)
            self.assertEqual([(title, href) for title, href, _ in cards],
                             [("Family notes", "family/index.html"),
                              ("Family notes", "family.img/index.html"),
                              ("Family notes", "family.zip/index.html"),
                              ("Family notes", "set.zip-disk2/index.html"),
                              ("Other floppy", "set.zip-disk1/index.html")])
            for _, href, _ in cards:
                self.assertTrue(os.path.isfile(os.path.join(site, href)), href)
            # And back: one card again, the copies' sites taken away.
            self.assertEqual(run("--collection", top, "-o", site).returncode, 0)
            self.assertEqual(len(self.cards(site)), 2)
            self.assertFalse(os.path.exists(os.path.join(site, "family.zip")))


class Again(unittest.TestCase):
    """A second run re-exports what changed, takes away what went, adds what came."""

    def test_only_the_changed_disk_is_exported_again(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            disks, _, _ = make_collection(top, work)
            site = os.path.join(work, "site")
            self.assertEqual(run("--collection", top, "-o", site, "-j", "3").returncode, 1)
            before = {path: os.stat(os.path.join(site, path)).st_mtime_ns for path in tree(site)}
            with open(os.path.join(site, "mine.txt"), "w") as f:
                f.write("the user's own\n")
            write_dos(os.path.join(top, "shelf1/Disk B/!text1.txt"), ["a line added"], "a")
            os.remove(os.path.join(top, "zips/zip3.zip"))
            write_disk(os.path.join(top, "newcomer"), "A new disk", ["new words"])
            time.sleep(0.01)
            again = run("--collection", top, "-o", site)
            self.assertEqual(again.returncode, 1, again.stderr)
            self.assertIn(b"(2 exported, %d unchanged)" % (len(disks) - 2), again.stderr)
            after = {path: os.stat(os.path.join(site, path)).st_mtime_ns for path in tree(site)}
            touched = {path.split("/")[0] for path in after
                       if "/" in path and before.get(path) != after[path]}
            self.assertEqual(touched, {"shelf1-disk_b", "newcomer", "catalogue"})
            self.assertFalse(os.path.exists(os.path.join(site, "zips-zip3.zip")))
            self.assertFalse(os.path.exists(os.path.join(site, "catalogue", "zips-zip3.zip.png")))
            self.assertTrue(os.path.isfile(os.path.join(site, "mine.txt")))
            with open(os.path.join(site, "shelf1-disk_b", "text-text1.txt.html"), encoding="utf-8") as f:
                self.assertIn("a line added", f.read())
            titles = [card["title"] for card in Catalogue(os.path.join(site, "index.html")).cards]
            self.assertIn("A new disk", titles)
            self.assertNotIn("Zipped disk 3", titles)
            # Nothing changed: nothing exported, and the site is as it was.
            same = tree(site)
            third = run("--collection", top, "-o", site)
            self.assertIn(b"(0 exported, %d unchanged)" % (len(disks)), third.stderr)
            self.assertEqual(tree(site), same)

    def test_a_disk_whose_picture_is_gone_is_read_again(self):
        # Unchanged, but for a picture of its card taken away: that disk alone
        # is done again, and its pictures are back as they were.
        with tempfile.TemporaryDirectory() as work:
            top, site = os.path.join(work, "shelf"), os.path.join(work, "site")
            for name in ("one", "two"):
                write_disk(os.path.join(top, name), "Disk " + name, ["words of " + name])
            self.assertEqual(run("--collection", top, "-o", site).returncode, 0)
            pictures = {name: tree(os.path.join(site, "catalogue"))[name]
                        for name in ("one.png", "one@2x.png")}
            for gone in pictures:
                with self.subTest(gone):
                    os.remove(os.path.join(site, "catalogue", gone))
                    again = run("--collection", top, "-o", site)
                    self.assertEqual(again.returncode, 0, again.stderr)
                    self.assertIn(b"(1 exported, 1 unchanged)", again.stderr)
                    now = tree(os.path.join(site, "catalogue"))
                    self.assertEqual({name: now[name] for name in pictures}, pictures)

    def test_a_run_killed_part_way_leaves_every_site_whole(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            disks, _, _ = make_collection(top, work)
            site = os.path.join(work, "site")
            run("--collection", top, "-o", site, "-j", "2")
            for delay in (0.02, 0.05, 0.1, 0.2, 0.4):
                for _, source in disks:
                    if os.path.isdir(os.path.join(top, source)):
                        write_dos(os.path.join(top, source, "!brevnor.1st"), ["changed %s" % delay],
                                  "a")
                child = subprocess.Popen([EXPORT, "--collection", top, "-o", site, "-j", "2"],
                                         env=ENVIRONMENT, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
                time.sleep(delay)
                os.killpg(child.pid, signal.SIGKILL)
                child.wait(timeout=30)
                for name in os.listdir(site):
                    folder = os.path.join(site, name)
                    if name.startswith(".") or not os.path.isdir(folder):
                        continue
                    with open(os.path.join(folder, ".brevinor-export")) as f:
                        lines = f.read().splitlines()[1:]
                    # A record being kept may hold a file's old line and its new:
                    # the file is whole as one of them says.
                    sizes = {}
                    for line in lines:
                        size, _, file = line.split(" ", 2)
                        sizes.setdefault(file, set()).add(int(size))
                    for file, whole in sizes.items():
                        self.assertIn(os.path.getsize(os.path.join(folder, file)), whole,
                                      (delay, name, file))
            # The next run mends all: every disk's site the disk's pages.
            self.assertEqual(run("--collection", top, "-o", site).returncode, 1)
            fresh = os.path.join(work, "fresh")
            run("--collection", top, "-o", fresh)
            self.assertEqual(tree(site), tree(fresh))


class ShelfAgain(unittest.TestCase):
    """A small shelf run twice: a folder disk with a folder of its own texts,
    one two folders down, a zip, and a link; what the second run sees and
    what it leaves."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="brevinor-again-")
        self.top, self.site = os.path.join(self.work, "shelf"), os.path.join(self.work, "site")
        one = os.path.join(self.top, "one")
        write_disk(one, "Disk one", ["words of one"])
        os.makedirs(os.path.join(one, "!docs"))
        write_dos(os.path.join(one, "!docs", "more.txt"), ["more words"])
        write_dos(os.path.join(one, "brevinor.mnu"), ['SELECTION " More " !docs\\more.txt'], "a")
        write_disk(os.path.join(self.top, "a", "b", "deep"), "Deep disk", ["deep words"])
        source = os.path.join(self.work, "zipped")
        write_disk(source, "Zipped disk", ["zipped words"])
        zip_folder(source, os.path.join(self.top, "z.zip"))
        write_disk(os.path.join(self.work, "elsewhere"), "Disk elsewhere", ["far words"])
        os.symlink("../elsewhere", os.path.join(self.top, "linked"))
        first = run("--collection", self.top, "-o", self.site)
        self.assertEqual(first.returncode, 0, first.stderr)

    def tearDown(self):
        shutil.rmtree(self.work)

    def again(self, status=0):
        result = run("--collection", self.top, "-o", self.site)
        self.assertEqual(result.returncode, status, result.stderr)
        return result

    def skipped(self):
        return Catalogue(os.path.join(self.site, "skipped.html")).items

    def site_text(self, name):
        return "".join(data.decode("utf-8") for path, data in tree(os.path.join(self.site, name)).items()
                       if path.endswith(".html"))

    def test_the_first_run_finds_deep_disks_and_skips_links(self):
        cards = Catalogue(os.path.join(self.site, "index.html")).cards
        self.assertEqual(sorted((card["title"], card["facts"][1]) for card in cards),
                         [("Deep disk", "a/b/deep"), ("Disk one", "one"), ("Zipped disk", "z.zip")])
        self.assertIn("deep words", self.site_text("a-b-deep"))
        self.assertEqual(self.skipped(), ["linked: a link, not followed"])

    def test_a_change_in_a_folder_of_a_folder_disk_exports_it_again(self):
        self.assertIn("more words", self.site_text("one"))
        write_dos(os.path.join(self.top, "one", "!docs", "more.txt"), ["changed words"])
        self.assertIn(b"(1 exported, 2 unchanged)", self.again().stderr)
        self.assertIn("changed words", self.site_text("one"))

    def test_a_disks_site_edited_by_hand_is_exported_again(self):
        # A page taken away with its line of the record: the site is no longer
        # what the last run left, and the next one makes it again.
        record = os.path.join(self.site, "one", ".brevinor-export")
        with open(record) as f:
            lines = f.read().splitlines()
        os.remove(os.path.join(self.site, "one", "text-text1.txt.html"))
        with open(record, "w") as f:
            f.write("".join(line + "\n" for line in lines if not line.endswith(" text-text1.txt.html")))
        self.assertIn(b"(1 exported, 2 unchanged)", self.again().stderr)
        with open(record) as f:
            self.assertEqual(f.read().splitlines(), lines)
        self.assertTrue(os.path.isfile(os.path.join(self.site, "one", "text-text1.txt.html")))

    def test_a_disk_that_now_fails_keeps_its_site_and_is_listed_as_failed(self):
        archive = os.path.join(self.top, "z.zip")
        with open(archive, "rb") as f:
            whole = f.read()
        with open(archive, "wb") as f:
            f.write(whole[: len(whole) // 2])
        for _ in range(2):  # and run after run while it fails
            self.again(1)
            self.assertIn("zipped words", self.site_text("z.zip"))
            self.assertEqual([item for item in self.skipped() if item.startswith("z.zip")],
                             ["z.zip: the zip archive is truncated"])
            titles = [card["title"] for card in Catalogue(os.path.join(self.site, "index.html")).cards]
            self.assertEqual(sorted(titles), ["Deep disk", "Disk one"])

    def test_a_users_file_in_a_disks_site_fails_that_disk_and_stays(self):
        mine = os.path.join(self.site, "one", "mine.txt")
        with open(mine, "w") as f:
            f.write("the user's own")
        before = tree(os.path.join(self.site, "one"))
        write_dos(os.path.join(self.top, "one", "!text1.txt"), ["new words of one"])
        self.again(1)
        self.assertIn("one: %s/one holds what the export did not write" % self.site, self.skipped())
        # The old site as it was, the user's file in it, and in no hidden folder.
        self.assertEqual(tree(os.path.join(self.site, "one")), before)
        self.assertEqual([path for path in tree(self.site) if path.endswith("mine.txt")],
                         ["one/mine.txt"])

    def test_the_users_own_index_html_is_refused_on_a_second_run(self):
        for page in ("index.html", "skipped.html"):
            with self.subTest(page):
                path = os.path.join(self.site, page)
                with open(path, "w") as f:
                    f.write("my own page")
                before = snapshot(self.site)
                result = self.again(73)
                self.assertIn(b"holds what the export did not write: " + page.encode(), result.stderr)
                self.assertEqual(snapshot(self.site), before)
                os.remove(path)


class KnownUnchanged(unittest.TestCase):
    """An entry whose files stand as the last run found them (size, inode, times
    of change and of status to the nanosecond) is known unchanged without being
    read; one whose files stand otherwise is read, and exported again only where
    its bytes changed: a file rewritten to the same size with its time put back
    is seen by its time of status. A record of the kind before, which kept no
    standing, is read: nothing is exported again for it."""

    # Past the export's margin for a file system's clock: the files of the
    # first run stand still enough to be trusted.
    SETTLED_SECONDS = 3.5

    def test_how_an_entry_stands_and_what_its_bytes_say(self):
        with tempfile.TemporaryDirectory() as work:
            top, site = os.path.join(work, "shelf"), os.path.join(work, "site")
            names = ("touched", "rewritten", "replaced", "zipped")
            for name in names:
                write_disk(os.path.join(top, name), "Disk " + name, ["the words of " + name])
            zip_folder(os.path.join(top, "zipped"), os.path.join(work, "zipped.zip"))
            shutil.rmtree(os.path.join(top, "zipped"))
            os.rename(os.path.join(work, "zipped.zip"), os.path.join(top, "zipped.zip"))
            time.sleep(self.SETTLED_SECONDS)
            first = run("--collection", top, "-o", site)
            self.assertEqual(first.returncode, 0, first.stderr)
            record = os.path.join(site, ".brevinor-collection")

            def text(name):
                return os.path.join(top, name, "!text1.txt")

            def same_time_other_bytes(name, replace):
                path = text(name)
                old = os.stat(path)
                target = path + ".new" if replace else path
                write_dos(target, ["THE WORDS OF " + name.upper()])
                os.utime(target, ns=(old.st_atime_ns, old.st_mtime_ns))
                if replace:
                    os.rename(target, path)
                self.assertEqual((os.stat(path).st_size, os.stat(path).st_mtime_ns),
                                 (old.st_size, old.st_mtime_ns))

            def older_record():
                with open(record) as f:
                    lines = f.read().splitlines()
                with open(record, "w") as f:
                    f.write("\n".join(["brevinor-collection record 3"] +
                                      ["\t".join(line.split("\t")[:11]) for line in lines[1:]]) +
                            "\n")

            def standings():
                with open(record) as f:
                    return {line.split("\t")[0]: int(line.split("\t")[11], 16)
                            for line in f.read().splitlines()[1:]}

            self.assertNotIn(0, standings().values())
            # What changes, whether the run waits for it to settle (so that how
            # the entry stands must tell it by itself), the disks exported again
            # for it, words a disk's page then holds, and the disks whose files
            # changed within the margin of a file system's clock: the record
            # keeps no standing of them, and the next run reads them again.
            changes = [
                ("nothing", lambda: None, False, 0, ("touched", "the words of touched"), set()),
                ("a file's times, not its bytes", lambda: os.utime(text("touched")), False, 0,
                 ("touched", "the words of touched"), {"touched"}),
                ("a zip's times, not its bytes", lambda: os.utime(os.path.join(top, "zipped.zip")),
                 False, 0, ("zipped.zip", "the words of zipped"), {"touched", "zipped.zip"}),
                ("a file rewritten in place to its size, its time put back",
                 lambda: same_time_other_bytes("rewritten", False), True, 1,
                 ("rewritten", "THE WORDS OF REWRITTEN"), set()),
                ("a file replaced by one of its size and time",
                 lambda: same_time_other_bytes("replaced", True), True, 1,
                 ("replaced", "THE WORDS OF REPLACED"), set()),
                ("a record of the kind before", older_record, False, 0,
                 ("replaced", "THE WORDS OF REPLACED"), set()),
            ]
            for name, change, settle, exported, (disk, words), unsettled in changes:
                with self.subTest(name):
                    change()
                    if settle:
                        time.sleep(self.SETTLED_SECONDS)
                    again = run("--collection", top, "-o", site)
                    self.assertEqual(again.returncode, 0, again.stderr)
                    self.assertIn(b"(%d exported, %d unchanged)" % (exported, len(names) - exported),
                                  again.stderr)
                    with open(os.path.join(site, disk, "text-text1.txt.html"), encoding="utf-8") as f:
                        self.assertIn(words, f.read())
                    with open(record) as f:
                        self.assertEqual(f.readline(), "brevinor-collection record 4\n")
                    self.assertEqual({name for name, hash in standings().items() if not hash},
                                     unsettled)


class Problems(unittest.TestCase):
    """A disk whose site is whole but for targets that do not open, or a text the
    viewer's store cuts, is exported with problems: its card and site are there,
    the summary counts it, skipped.html lists it with its targets, the exit is 1;
    and a run that finds it unchanged still does, from the record."""

    def shelf(self, top):
        write_disk(os.path.join(top, "good"), "Good disk", ["words"])
        write_disk(os.path.join(top, "missing"), "Missing text", ["one", "two"])
        os.remove(os.path.join(top, "missing", "!text2.txt"))
        write_disk(os.path.join(top, "long"), "Long text", ["short"])
        write_dos(os.path.join(top, "long", "!text1.txt"), ["fifty characters of words, and a few more after them"] * 500)

    def assert_problems(self, ran, site, exported):
        self.assertEqual(ran.returncode, 1, ran.stderr)
        self.assertRegex(ran.stderr.decode(), r"^brevinor-export: 3 disks \(%d exported, %d unchanged\), "
                         r"\d+ pages, 0 skipped, 0 failed, 2 with problems, site " % (exported, 3 - exported))
        titles = [card["title"] for card in Catalogue(os.path.join(site, "index.html")).cards]
        self.assertEqual(titles, ["Good disk", "Long text", "Missing text"])
        for name in ("good", "long", "missing"):
            self.assertTrue(os.path.isfile(os.path.join(site, name, "index.html")), name)
        with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
            self.assertIn("0 entries skipped, 0 failed and 2 exported with problems", f.read())
        page = os.path.join(site, "skipped.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        section = text[text.index("<h2>Exported with problems</h2>"):text.index("<h2>Skipped")]
        self.assertNotIn("good", section)
        self.assertRegex(section, r"<strong>long</strong>: 1 problem .*\n<ul>\n<li>!text1\.txt "
                         r"\(brevinor\.mnu entry 1\): cut: the viewer's store holds")
        self.assertRegex(section, r"<strong>missing</strong>: 1 problem .*\n<ul>\n<li>!text2\.txt "
                         r"\(brevinor\.mnu entry 2\): Runtime error 002")
        self.assertNotIn(b"Error:", subprocess.run(["tidy", "-q", "-e", page], capture_output=True,
                                                   timeout=60).stderr)

    def test_a_disk_with_problems_is_counted_and_listed_again_and_again(self):
        with tempfile.TemporaryDirectory() as work:
            top, site = os.path.join(work, "shelf"), os.path.join(work, "site")
            self.shelf(top)
            self.assert_problems(run("--collection", top, "-o", site), site, 3)
            self.assert_problems(run("--collection", top, "-o", site), site, 0)
            # A record of the kind before problems were kept is read: its disks
            # are exported again to learn theirs, and none is taken for gone.
            record = os.path.join(site, ".brevinor-collection")
            with open(record) as f:
                lines = f.read().splitlines()
            self.assertEqual(lines[0], "brevinor-collection record 4")
            with open(record, "w") as f:
                f.write("\n".join(["brevinor-collection record 1"] +
                                  ["\t".join(line.split("\t")[:9]) for line in lines[1:]
                                   if not line.startswith("problem\t")]) + "\n")
            self.assert_problems(run("--collection", top, "-o", site), site, 3)
            self.assert_problems(run("--collection", top, "-o", site), site, 0)
            # Mended, the disk is counted no more.
            write_dos(os.path.join(top, "missing", "!text2.txt"), ["two"])
            write_dos(os.path.join(top, "long", "!text1.txt"), ["short"])
            mended = run("--collection", top, "-o", site)
            self.assertEqual(mended.returncode, 0, mended.stderr)
            self.assertIn(b"(2 exported, 1 unchanged), ", mended.stderr)
            self.assertIn(b" 0 failed, 0 with problems, site ", mended.stderr)


class SiteSize(unittest.TestCase):
    def test_a_disk_whose_site_passes_its_size_fails_and_leaves_nothing(self):
        with tempfile.TemporaryDirectory() as work:
            top, site = os.path.join(work, "shelf"), os.path.join(work, "site")
            write_disk(os.path.join(top, "plain"), "Plain disk", ["words"])
            # Every character a change of colour: some 400 kB of page a text.
            write_disk(os.path.join(top, "heavy"), "Heavy disk", ["x"] * 6)
            for n in range(1, 7):
                write_dos(os.path.join(top, "heavy", "!text%d.txt" % n), ["<&>&" * 5 + "<&"] * 1021)
            ran = run("--collection", top, "-o", site, "--max-site-size", "1M", "-j", "2")
            self.assertEqual(ran.returncode, 1, ran.stderr)
            self.assertIn(b", 0 skipped, 1 failed, 0 with problems, site ", ran.stderr)
            page = Catalogue(os.path.join(site, "skipped.html"))
            self.assertEqual(len(page.items), 1, page.items)
            self.assertRegex(page.items[0], r"^heavy: its site would weigh more than 1 MiB "
                             r"\(--max-site-size\) after \d+ of its \d+ pages: not exported$")
            self.assertEqual([card["title"] for card in Catalogue(os.path.join(site, "index.html")).cards],
                             ["Plain disk"])
            self.assertEqual(sorted(n for n in os.listdir(site) if not n.endswith(".html")),
                             [".brevinor-collection", ".brevinor-export", "catalogue", "plain"])
            # Given room, it is exported.
            ran = run("--collection", top, "-o", site, "--max-site-size", "20M")
            self.assertEqual(ran.returncode, 0, ran.stderr)
            self.assertIn(b"2 disks (1 exported, 1 unchanged)", ran.stderr)


def fnv_suffix(text):
    """The '-' and eight hex digits a colliding entry's NAME ends with."""
    hash = 14695981039346656037
    for byte in text.encode():
        hash = ((hash ^ byte) * 1099511628211) % (1 << 64)
    return "-%08x" % (hash & 0xFFFFFFFF)


def unlisted(path):
    """A path of --list read back: \\, \\t, \\n, \\r and \\xNN as the bytes they stand for."""
    return re.sub(rb"\\(x[0-9A-F]{2}|.)", lambda m: {b"\\": b"\\", b"t": b"\t", b"n": b"\n",
                  b"r": b"\r"}.get(m.group(1)) or bytes([int(m.group(1)[1:], 16)]), path)


# Paths a shell, a line reader or GNU parallel could take apart: a line break
# followed by a line of --list's own shape naming a disk outside DIR, a tab, a
# backslash, a quote, a command, a leading dash, a control byte.
HOSTILE_PATHS = ["x\n..\tvictimdisk", "tab\there", "back\\slash\\n", "it's \"quoted\"",
                 "$(touch pwned) `touch pwned`", "-dash", "bell\x07 and cr\r"]


class Parallel(unittest.TestCase):
    def test_the_readmes_gnu_parallel_recipe_gives_the_site_of_j(self):
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "README.md")) as f:
            readme = f.read()
        recipe = re.search(r"With GNU parallel over ssh hosts.*?```sh\n(.*?)```", readme, re.S).group(1)
        self.assertIn("--sshloginfile hosts", recipe)
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            make_collection(top, work)
            for number, path in enumerate(HOSTILE_PATHS):
                write_disk(os.path.join(top, path), "Hostile %d" % number, ["words"])
            # The disk the line break's second line names, were it read as a line.
            write_disk(os.path.join(work, "victimdisk"), "Outside the shelf", ["not to export"])
            by_j = os.path.join(work, "by-j")
            self.assertEqual(run("--collection", top, "-o", by_j, "-j", "4").returncode, 1)
            before = sorted(os.listdir(work))
            # The recipe as the README gives it, in a folder that holds shelf/ and
            # no site/ yet, with one host: this one (":" in GNU parallel's list).
            with open(os.path.join(work, "hosts"), "w") as f:
                f.write(":\n")
            environment = dict(ENVIRONMENT, PATH=os.path.dirname(os.path.abspath(EXPORT)) + ":" +
                               ENVIRONMENT.get("PATH", "/usr/bin:/bin"))
            # One job exits 1 (the disk of an opening text alone has no main
            # menu), and so does the catalogue (the broken zip).
            jobs = subprocess.run(["sh", "-c", recipe], cwd=work, env=environment,
                                  capture_output=True, timeout=300)
            self.assertEqual(jobs.returncode, 1, jobs.stderr)
            self.assertIn(b"(0 exported,", jobs.stderr)
            self.assertEqual(sorted(os.listdir(work)), sorted(before + ["site", "hosts"]))
            self.assertEqual(sorted(tree(os.path.join(work, "site"))), sorted(tree(by_j)))
            self.assertEqual(tree(os.path.join(work, "site")), tree(by_j))

    def test_list_gives_each_path_back_byte_for_byte(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            for number, path in enumerate(HOSTILE_PATHS + ["plain"]):
                write_disk(os.path.join(top, path), "Disk %d" % number, ["words"])
            names = {}
            for path in HOSTILE_PATHS + ["plain"]:
                named = run("--name-of", top, path)
                self.assertEqual(named.returncode, 0, named.stderr)
                self.assertRegex(named.stdout, rb"^[a-z0-9_-][a-z0-9._-]*\n$")
                names[named.stdout[:-1]] = os.path.join(top, path).encode()
            listed = run("--list", top)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            lines = listed.stdout.split(b"\n")
            self.assertEqual(lines.pop(), b"")
            fields = [line.split(b"\t") for line in lines]
            self.assertEqual([len(f) for f in fields], [2] * len(names))
            self.assertEqual({name: unlisted(path) for name, path in fields}, names)
            self.assertNotRegex(listed.stdout, rb"[\x00-\x08\x0b-\x1f\x7f]")
            nulled = run("--list", top, "--null")
            self.assertEqual(nulled.returncode, 0, nulled.stderr)
            parts = nulled.stdout.split(b"\0")
            self.assertEqual(parts.pop(), b"")
            self.assertEqual(dict(zip(parts[::2], parts[1::2])), names)
            self.assertEqual(len(parts), 2 * len(names))


# The names of the collection's own files, as a file system that folds case
# takes them.
COLLECTION_NAMES = {"catalogue", "pagefind", "index.html", "skipped.html"}


class Names(unittest.TestCase):
    def test_every_entry_gets_a_name_of_its_own_run_after_run(self):
        deep = "/".join("shelf %d of many" % number for number in range(20)) + "/disk"
        # name, the entries' paths on the shelf
        cases = [
            ("case twins", ["Victim", "victim"]),
            ("a literal twin of a suffixed name", ["victim" + fnv_suffix("Victim")]),
            # Two paths of one name whose hashes agree in the eight digits shown.
            ("twins of one suffix", ["twin !~~;", "twin }@(+"]),
            ("the collection's own names in any case",
             ["PageFind", "CATALOGUE", "Index.HTML", "skipped.html"]),
            ("a 240-byte name", ["a" * 240, "a" * 240 + "b"]),
            ("a path 20 folders deep", [deep, deep + "2"]),
        ]
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            paths = [path for _, paths in cases for path in paths]
            for number, path in enumerate(paths):
                write_disk(os.path.join(top, path), "Disk %d" % number, ["words of %d" % number])
            site = os.path.join(work, "site")
            first = run("--collection", top, "-o", site, "-j", "3")
            self.assertEqual(first.returncode, 0, first.stderr)
            self.assertIn(b"%d disks (%d exported, 0 unchanged)" % (len(paths), len(paths)),
                          first.stderr)

            def names():
                named = {}
                for path in paths:
                    result = run("--name-of", top, path)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    named[path] = result.stdout.decode().strip()
                return named

            named = names()
            cards = {card["facts"][1]: card for card in
                     Catalogue(os.path.join(site, "index.html")).cards}
            self.assertEqual(len(cards), len(paths))
            for case, case_paths in cases:
                for path in case_paths:
                    with self.subTest(case, path=path[:60]):
                        name = named[path]
                        self.assertNotIn(name.lower(), COLLECTION_NAMES)
                        self.assertLessEqual(len(".brevinor-new-" + name), 255)
                        self.assertEqual(cards[path]["href"], name + "/index.html")
                        number = paths.index(path)
                        self.assertEqual(cards[path]["title"], "Disk %d" % number)
                        with open(os.path.join(site, name, "text-text1.txt.html"),
                                  encoding="utf-8") as f:
                            self.assertIn("words of %d" % number, f.read())
                        self.assertEqual(png_size(os.path.join(site, "catalogue", name + ".png")),
                                         (320, 200))
            self.assertEqual(len({name.lower() for name in named.values()}), len(paths))
            # Again: the same names, nothing exported anew.
            again = run("--collection", top, "-o", site)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertIn(b"%d disks (0 exported, %d unchanged)" % (len(paths), len(paths)),
                          again.stderr)
            self.assertEqual(names(), named)


class Utf8Pages(unittest.TestCase):
    def test_pages_are_utf8_whatever_the_bytes_of_a_name(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            write_disk(os.path.join(top, os.fsdecode(b"caf\xff\xfe disk")), "Odd bytes", ["words"])
            write_disk(os.path.join(top, "Caf\u00e9 as UTF-8"), "Good bytes", ["words"])
            with open(os.path.join(top, os.fsdecode(b"notes\xff\x1b[2J.txt")), "w") as f:
                f.write("no disk\n")
            with open(os.path.join(top, os.fsdecode(b"bro\xfeken.zip")), "wb") as f:
                f.write(b"PK\x03\x04broken")
            site = os.path.join(work, "site")
            result = run("--collection", top, "-o", site)
            self.assertEqual(result.returncode, 1, result.stderr)
            result.stderr.decode("utf-8")
            for page in ("index.html", "skipped.html"):
                with open(os.path.join(site, page), "rb") as f:
                    text = f.read().decode("utf-8")  # strict: any stray byte fails
                self.assertNotRegex(text, "[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]", page)
            catalogue = Catalogue(os.path.join(site, "index.html"))
            facts = sorted(card["facts"][1] for card in catalogue.cards)
            self.assertEqual(facts, ["Caf\u00e9 as UTF-8", "caf\\xFF\\xFE disk"])
            others = Catalogue(os.path.join(site, "skipped.html")).items
            self.assertEqual(sorted(item.split(": ")[0] for item in others),
                             ["bro\\xFEken.zip", "notes\\xFF\\x1B[2J.txt"])


class Progress(unittest.TestCase):
    def test_a_terminal_sees_the_bar_and_a_pipe_the_summary(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            for number in range(6):
                write_disk(os.path.join(top, "disk%d" % number), "Disk %d" % number, ["words"])
            leader, follower = pty.openpty()
            child = subprocess.Popen([EXPORT, "--collection", top, "-o", os.path.join(work, "a"),
                                      "-j", "2"], env=ENVIRONMENT, stderr=follower,
                                     stdout=subprocess.DEVNULL)
            os.close(follower)
            said = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                said += chunk
            self.assertEqual(child.wait(timeout=60), 0)
            os.close(leader)
            bars = re.findall(rb"\r\x1b\[K\[[#.]{24}\] (\d+)/6 disks, \d+ pages", said)
            self.assertIn(b"6", bars)
            self.assertIn(b"reading disk", said)
            self.assertRegex(said, rb"brevinor-export: 6 disks \(6 exported, 0 unchanged\)")
            piped = run("--collection", top, "-o", os.path.join(work, "b"), "-j", "2")
            self.assertEqual(piped.returncode, 0)
            self.assertRegex(piped.stderr.decode(), r"^brevinor-export: 6 disks \(6 exported, "
                             r"0 unchanged\), \d+ pages, 0 skipped, 0 failed, 0 with problems, site [\d.]+ kB(; search is off: [^\n]*)?\n$")


def bar_lines(said):
    """What each redraw of the bar left on the line, its moves taken out."""
    return [part for line in re.sub(rb"\x1b\[K", b"", said).split(b"\n") for part in line.split(b"\r")]


def run_in_terminal(arguments, columns):
    """The export's standard error in a pseudo-terminal of the width, and its exit status."""
    leader, follower = pty.openpty()
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    child = subprocess.Popen([EXPORT, *arguments], env=ENVIRONMENT, stderr=follower,
                             stdout=subprocess.DEVNULL)
    os.close(follower)
    said = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:
            break
        if not chunk:
            break
        said += chunk
    os.close(leader)
    return said, child.wait(timeout=120)


class ProgressWidth(unittest.TestCase):
    """The bar fits the terminal's width, whatever it is, and its count of pages
    rises while a disk is being written."""

    def test_the_bar_fits_the_terminal_and_counts_as_it_goes(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            write_disk(os.path.join(top, "a disk whose name is longer than a narrow terminal is wide"),
                       "Long name", ["words"])
            write_disk(os.path.join(top, "disque nommé en été, 日本語の名前も"), "Accents", ["mots"])
            # A disk of many pages, which takes a while: 20 menus of 20 texts.
            big = os.path.join(top, "big")
            write_disk(big, "Big disk", [])
            write_dos(os.path.join(big, "brevinor.mnu"),
                      ['HEADLINE "Big disk"'] + ['SELECTION " Part %d " part%d.mnu' % (m, m) for m in range(20)])
            for m in range(20):
                write_dos(os.path.join(big, "part%d.mnu" % m), ['HEADLINE "Part %d"' % m] +
                          ['SELECTION " Text %d " !t%d.txt' % (n, n) for n in range(m * 20, m * 20 + 20)])
                for n in range(m * 20, m * 20 + 20):
                    write_dos(os.path.join(big, "!t%d.txt" % n), ["words of text %d" % n] * 40)
            for columns in (20, 80, 200, 33):
                site = os.path.join(work, "site%d" % columns)
                said, status = run_in_terminal(["--collection", top, "-o", site, "-j", "3"], columns)
                self.assertEqual(status, 0, said)
                # Every redraw of the bar (the summary after it is a message the
                # terminal wraps) fits on one line, its last column left free.
                lines = [line for line in bar_lines(said) if not line.startswith(b"brevinor-export: ")]
                for line in lines:
                    self.assertLess(len(line.decode()), columns, (columns, line))
                bars = [line.decode() for line in lines if re.search(rb"^(\[[#.]+\] )?\d+/3 dis", line)]
                self.assertTrue(bars, said)
                if columns >= 40:
                    self.assertRegex(said, rb"brevinor-export: 3 disks \(3 exported, 0 unchanged\)")
                    # Two disks done, the big one being written: the pages rise.
                    counts = [int(m.group(1)) for m in
                              (re.search(r" 2/3 disks, (\d+) pages", bar) for bar in bars) if m]
                    self.assertGreater(len(set(counts)), 1, bars)
                    self.assertEqual(counts, sorted(counts))
                if columns == 200:
                    self.assertTrue([bar for bar in bars if "reading disque nommé en été, 日本語の名前も" in bar], bars)


class SiteInside(unittest.TestCase):
    def test_a_site_inside_the_collection_is_no_entry_of_it(self):
        with tempfile.TemporaryDirectory() as top:
            write_disk(os.path.join(top, "one"), "One", ["x"])
            site = os.path.join(top, "site")
            for _ in range(2):
                result = run("--collection", top, "-o", site)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stderr, rb"^brevinor-export: 1 disks \(\d exported, \d unchanged\)"
                                 rb", \d+ pages, 0 skipped, 0 failed")


class WhatTheHashReads(unittest.TestCase):
    """A disk is exported again when what its export reads changes, and only
    then: links in a folder disk read as the export reads them (a link inside
    by where it leads, never walked into; one out of the disk not at all), and
    a site made inside a disk no part of it."""

    def test_links_and_a_site_inside_a_disk(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            # Two links to the disk's own folder: 2^32 folders to a walk that
            # follows them.
            loops = os.path.join(top, "loops")
            write_disk(loops, "Loops", ["loop words"])
            os.symlink(".", os.path.join(loops, "a"))
            os.symlink(".", os.path.join(loops, "b"))
            alias = os.path.join(top, "alias")
            write_disk(alias, "Alias", ["alias words"])
            write_dos(os.path.join(alias, "!other.txt"), ["the other text"])
            os.symlink("!text1.txt", os.path.join(alias, "!alias.txt"))
            os.symlink("../../outside.txt", os.path.join(alias, "!out.txt"))
            write_dos(os.path.join(work, "outside.txt"), ["not the disk's"])
            with open(os.path.join(alias, "brevinor.mnu"), "a", newline="") as f:
                f.write('SELECTION " Alias " !alias.txt\r\nSELECTION " Out " !out.txt\r\n')
            holder = os.path.join(top, "holder")
            write_disk(holder, "Holder", ["holder words"])
            site = os.path.join(holder, "site")

            def export():
                result = subprocess.run([EXPORT, "--collection", top, "-o", site, "-j", "2"],
                                        capture_output=True, env=ENVIRONMENT, timeout=60)
                # The alias disk's link out is a target that does not open: it
                # is exported with that problem, run after run.
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b" 0 failed, 1 with problems, ", result.stderr)
                return re.search(rb"\((\d+) exported, (\d+) unchanged\)", result.stderr).groups()

            def alias_pages():
                return "".join(open(os.path.join(site, "alias", name), encoding="utf-8").read()
                               for name in os.listdir(os.path.join(site, "alias"))
                               if name.endswith(".html"))

            self.assertEqual(export(), (b"3", b"0"))
            self.assertIn("outside the disk", alias_pages())

            def relink(target):
                os.remove(os.path.join(alias, "!alias.txt"))
                os.symlink(target, os.path.join(alias, "!alias.txt"))

            # What changes, how many disks are exported again for it, and words
            # the alias disk's pages then hold.
            changes = [
                ("nothing; the site in holder is no part of it", lambda: None, b"0",
                 "alias words"),
                ("a file outside the disk that a link leads to",
                 lambda: write_dos(os.path.join(work, "outside.txt"), ["changed"], "a"), b"0",
                 "alias words"),
                ("the file a link leads to",
                 lambda: write_dos(os.path.join(alias, "!text1.txt"), ["more"], "a"), b"1",
                 "more"),
                ("where a link leads", lambda: relink("!other.txt"), b"1", "the other text"),
                ("a link led out of the disk", lambda: relink("../../outside.txt"), b"1",
                 "!alias.txt"),
                ("a link to the disk's folder given another name",
                 lambda: os.rename(os.path.join(loops, "b"), os.path.join(loops, "c")), b"1",
                 "!alias.txt"),
            ]
            for name, change, exported, words in changes:
                with self.subTest(name):
                    change()
                    self.assertEqual(export(), (exported, str(3 - int(exported)).encode()))
                    self.assertIn(words, alias_pages())
            self.assertNotIn("the other text", alias_pages())
            self.assertNotIn("not the disk's", alias_pages())


class OutOfMemory(unittest.TestCase):
    @unittest.skipIf(ASAN, "the sanitizers' shadow memory needs more address space than a limit leaves")
    def test_a_worker_out_of_memory_fails_its_disk_alone(self):
        """Under limits that climb from too little for the program to more than
        enough, the zip of a 60 MiB file runs its worker out of memory as it
        reads the disk or as it makes the pages: the disk fails with a reason,
        the other is exported, and standard error holds the summary alone."""
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            write_disk(os.path.join(top, "small"), "Small", ["small words"])
            big = os.path.join(work, "big")
            write_disk(big, "Big", ["big words"])
            with open(os.path.join(big, "!huge.txt"), "wb") as f:
                f.write(bytes(60 << 20))
            zip_folder(big, os.path.join(top, "big.zip"))
            reasons = []
            for mebibytes in range(48, 1024, 2):
                limit = mebibytes << 20
                site = os.path.join(work, "site")
                shutil.rmtree(site, ignore_errors=True)
                result = subprocess.run(
                    [EXPORT, "--collection", top, "-o", site, "-j", "1"], capture_output=True,
                    env=ENVIRONMENT, timeout=60,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
                with self.subTest(mebibytes=mebibytes):
                    self.assertEqual(result.stdout, b"")
                    if result.returncode == 70:  # too little for the program itself
                        self.assertEqual(result.stderr, b"brevinor-export: out of memory\n")
                        self.assertEqual(reasons, [])
                        continue
                    self.assertIn(result.returncode, (0, 1), result.stderr)
                    self.assertRegex(result.stderr, rb"^brevinor-export: \d disks \(\d exported, 0 "
                                     rb"unchanged\), [^\n]*\n$")
                    titles = [card["title"] for card in
                              Catalogue(os.path.join(site, "index.html")).cards]
                    if result.returncode == 0:
                        self.assertIn(b" 0 failed", result.stderr)
                        self.assertEqual(titles, ["Big", "Small"])
                        break
                    # Too little for a worker: each disk exported or failed
                    # with a reason.
                    failed = {item.split(": ")[0]: item
                              for item in Catalogue(os.path.join(site, "skipped.html")).items}
                    self.assertIn(b" %d failed" % len(failed), result.stderr)
                    for item in failed.values():
                        self.assertRegex(item, r"^[a-z.]+: \S")
                    self.assertEqual(sorted(titles + list(failed)),
                                     sorted(["Big" if "big.zip" not in failed else "big.zip",
                                             "Small" if "small" not in failed else "small"]))
                    if "Small" in titles:
                        reasons.append(failed["big.zip"])
            self.assertEqual(result.returncode, 0, "no limit was enough")
            self.assertTrue(reasons, "no limit ran the big disk's worker alone out of memory")
            self.assertIn("out of memory", " ".join(reasons))


def children_of(parent):
    """The pids of the live processes whose parent is the given pid."""
    children = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == parent and fields[0] != "Z":
                children.append(int(name))
    return children


def how_it_stands(pid):
    """A process as /proc shows it: "gone", "ended" (a zombie), "dying" (a
    SIGKILL pending, or on its way out), or "running"."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        with open("/proc/%d/status" % pid) as f:
            status = dict(line.split(":", 1) for line in f.read().splitlines() if ":" in line)
    except OSError:
        return "gone"
    if fields[0] in "ZX":
        return "ended"
    pending = int(status["SigPnd"], 16) | int(status["ShdPnd"], 16)
    exiting = int(fields[6]) & 0x4  # PF_EXITING
    return "dying" if pending & (1 << (signal.SIGKILL - 1)) or exiting else "running"


def lives(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def files_as_they_are(folder):
    """Every name under the folder with its size and time of change."""
    seen = {}
    for root, folders, names in os.walk(folder):
        for name in folders + names:
            path = os.path.join(root, name)
            try:
                info = os.lstat(path)
            except OSError:
                continue
            seen[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return seen


def reap_as_subreaper(on):
    """This process takes the orphans of its descendants as its own children
    (on), or no longer does."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(36, 1 if on else 0, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
        raise OSError(ctypes.get_errno(), "prctl")


class EndedBySignal(unittest.TestCase):
    def test_sigterm_ends_every_worker_with_the_export(self):
        """The export ended by SIGTERM while its workers run: each worker still
        alive dies with it by SIGKILL, none goes on to end its disk, and nothing
        writes in the site after. This process takes the orphans in, so that it
        sees how each of them ended."""
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            for number in range(40):
                write_disk(os.path.join(top, "disk%02d" % number), "Disk %d" % number,
                           ["words %d of disk %d" % (text, number) for text in range(8)])
            site = os.path.join(work, "site")
            workers, stopped = set(), set()
            reap_as_subreaper(True)
            try:
                export = subprocess.Popen([EXPORT, "--collection", top, "-o", site, "-j", "2"],
                                          env=ENVIRONMENT, stderr=subprocess.DEVNULL)
                # Each worker seen is stopped where it is, so that both of -j 2
                # are surely at work when the signal comes, however fast a
                # disk is: the export waits for them, and starts no other.
                deadline = time.monotonic() + 30
                while len(stopped) < 2 and time.monotonic() < deadline:
                    for pid in set(children_of(export.pid)) - workers:
                        workers.add(pid)
                        try:
                            os.kill(pid, signal.SIGSTOP)
                            stopped.add(pid)
                        except ProcessLookupError:
                            pass
                    stopped = {pid for pid in stopped if lives(pid)}
                self.assertEqual(len(stopped), 2, "no two workers held at once")
                export.send_signal(signal.SIGTERM)
                try:
                    ended = export.wait(timeout=30)
                finally:
                    export.kill()
                    export.wait(timeout=30)
                # The export gone, each worker had ended, or is dying.
                standing = {pid: how_it_stands(pid) for pid in workers}
                self.assertEqual(ended, -signal.SIGTERM)
                self.assertNotIn("running", standing.values(), standing)
                # How each ended, now a child of ours.
                orphans = {}
                deadline = time.monotonic() + 30
                for pid in [pid for pid in workers if standing[pid] != "gone"]:
                    try:
                        while time.monotonic() < deadline:
                            waited, status = os.waitpid(pid, os.WNOHANG)
                            if waited:
                                orphans[pid] = status
                                break
                            time.sleep(0.01)
                    except ChildProcessError:
                        pass
            finally:
                # Where the export failed to end them, nothing held is left.
                for pid in stopped:
                    if lives(pid):
                        os.kill(pid, signal.SIGKILL)
                reap_as_subreaper(False)
                try:
                    while os.waitpid(-1, os.WNOHANG)[0]:
                        pass
                except ChildProcessError:
                    pass
            # The two held at the signal died of SIGKILL with the export.
            killed = {pid for pid, status in orphans.items()
                      if os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGKILL}
            self.assertEqual(killed, stopped, (orphans, standing))
            self.assertEqual([pid for pid in workers if lives(pid)], [])
            before = files_as_they_are(site)
            time.sleep(0.5)
            self.assertEqual(files_as_they_are(site), before)


def read_bytes(pid):
    """The bytes the process has read so far (/proc/PID/io's rchar); 0 once gone."""
    try:
        with open("/proc/%d/io" % pid) as f:
            return int(dict(line.split(": ") for line in f.read().splitlines())["rchar"])
    except OSError:
        return 0


class WorkerKilled(unittest.TestCase):
    def test_a_worker_killed_fails_its_disk_alone_and_another_takes_the_rest(self):
        """-j 1 over a disk of a sparse gigabyte, which its worker takes first
        (the biggest) and is a second reading, and three small ones: the worker
        killed while it reads fails that disk alone, with its reason, and the
        worker that takes its place exports the others."""
        with tempfile.TemporaryDirectory() as work:
            top, site = os.path.join(work, "shelf"), os.path.join(work, "site")
            for name in ("a", "b", "c"):
                write_disk(os.path.join(top, name), "Disk " + name, ["words of " + name])
            write_disk(os.path.join(top, "huge"), "Huge disk", ["huge words"])
            with open(os.path.join(top, "huge", "!sparse.txt"), "wb") as f:
                f.truncate(1 << 30)
            export = subprocess.Popen([EXPORT, "--collection", top, "-o", site, "-j", "1"],
                                      env=ENVIRONMENT, stderr=subprocess.PIPE)
            try:
                deadline = time.monotonic() + 30
                while not children_of(export.pid) and time.monotonic() < deadline:
                    time.sleep(0.001)
                first = children_of(export.pid)
                self.assertEqual(len(first), 1, "no worker seen")
                # Killed once it has read a mebibyte: surely of the big disk.
                while read_bytes(first[0]) < 1 << 20 and time.monotonic() < deadline:
                    time.sleep(0.001)
                os.kill(first[0], signal.SIGKILL)
                _, said = export.communicate(timeout=60)
            finally:
                export.kill()
                export.wait(timeout=30)
            self.assertEqual(export.returncode, 1, said)
            self.assertRegex(said, rb"^brevinor-export: 3 disks \(3 exported, 0 unchanged\), "
                             rb"[^\n]* 1 failed, ")
            titles = [card["title"] for card in Catalogue(os.path.join(site, "index.html")).cards]
            self.assertEqual(titles, ["Disk a", "Disk b", "Disk c"])
            failed = Catalogue(os.path.join(site, "skipped.html")).items
            self.assertEqual(failed, ["huge: its worker ended by signal %d" % signal.SIGKILL])


class NoWorkerNow(unittest.TestCase):
    def test_a_worker_that_cannot_start_waits_for_a_slot(self):
        """-j 300 over 270 disks: more workers at once than the program keeps
        children (256), so that starting the next fails while the others run.
        Each disk then waits for a worker to end, and none fails for it."""
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            for number in range(270):
                write_disk(os.path.join(top, "d%03d" % number), "Disk %d" % number, ["words"])
            result = run("--collection", top, "-o", os.path.join(work, "site"), "-j", "300")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertRegex(result.stderr, rb"^brevinor-export: 270 disks \(270 exported, 0 "
                             rb"unchanged\), \d+ pages, 0 skipped, 0 failed")


class KilledWhilePagefindRuns(unittest.TestCase):
    def test_the_index_folder_is_the_sites_and_goes_with_the_next_run(self):
        """The export killed while pagefind indexes the catalogue: pagefind
        dies with it, nothing is left in TMPDIR, and what is left in SITE goes
        with the next run, searched or not."""
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            write_disk(os.path.join(top, "one"), "One", ["words"])
            site = os.path.join(work, "site")
            temporary = os.path.join(work, "tmp")
            os.makedirs(temporary)
            started = os.path.join(work, "started")
            pagefind = os.path.join(work, "pagefind")
            with open(pagefind, "w") as f:
                f.write("#!/bin/sh\necho $$ > %s.tmp\nmv %s.tmp %s\nexec sleep 300\n"
                        % (started, started, started))
            os.chmod(pagefind, 0o755)
            environment = dict(ENVIRONMENT, TMPDIR=temporary)
            export = subprocess.Popen([EXPORT, "--collection", top, "-o", site, "--pagefind",
                                       pagefind], env=environment, stderr=subprocess.DEVNULL)
            try:
                deadline = time.monotonic() + 60
                while not os.path.exists(started) and export.poll() is None \
                        and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(os.path.exists(started), "the stand-in pagefind never ran")
                export.send_signal(signal.SIGTERM)
                self.assertEqual(export.wait(timeout=30), -signal.SIGTERM)
            finally:
                export.kill()
                export.wait(timeout=30)
            with open(started) as f:
                pid = int(f.read())
            deadline = time.monotonic() + 5
            while lives(pid) and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertFalse(lives(pid))
            self.assertEqual(os.listdir(temporary), [])
            self.assertTrue([n for n in os.listdir(site) if n.startswith(".brevinor-search-")])
            again = run("--collection", top, "-o", site, "--pagefind", "/bin/false")
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual([n for n in os.listdir(site) if n.startswith(".brevinor-search")], [])


class IndexAgain(unittest.TestCase):
    def test_pagefind_runs_only_when_what_it_indexes_changed(self):
        """Run after run over one shelf, each step followed by whether pagefind
        ran and the exit status: the index of a run that changed nothing is the
        last run's, kept byte for byte; a disk exported or gone, --force, or the
        index's files missing make it again. A file of the index changed is no
        longer the export's: pagefind runs, and the run refuses to replace it."""
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            for name in ("one", "two", "three"):
                write_disk(os.path.join(top, name), "Disk " + name, ["words of " + name])
            site = os.path.join(work, "site")
            calls = os.path.join(work, "calls")
            pagefind = os.path.join(work, "pagefind")
            write_pagefind(pagefind, calls)
            index = os.path.join(site, "pagefind", "pagefind.js")

            def change_a_text():
                write_dos(os.path.join(top, "one", "!text1.txt"), ["other words"])

            def touch_the_index():
                with open(index, "a") as f:
                    f.write("// touched\n")

            steps = [
                ("the first run", lambda: None, (), True, 0),
                ("nothing changed", lambda: None, (), False, 0),
                ("nothing changed, the catalogue alone", lambda: None, ("--catalogue-only",),
                 False, 0),
                ("--force", lambda: None, ("--force",), True, 0),
                ("a disk changed", change_a_text, (), True, 0),
                ("nothing changed after it", lambda: None, (), False, 0),
                ("a disk gone", lambda: shutil.rmtree(os.path.join(top, "three")), (), True, 0),
                ("a disk new", lambda: write_disk(os.path.join(top, "four"), "Disk four",
                                                  ["new words"]), (), True, 0),
                ("the index deleted", lambda: shutil.rmtree(os.path.join(site, "pagefind")), (),
                 True, 0),
                ("one file of the index deleted", lambda: os.remove(index), (), True, 0),
                ("a file of the index changed", touch_the_index, (), True, 73),
                ("and replaced by --force", lambda: None, ("--force",), True, 0),
                ("nothing changed at the end", lambda: None, (), False, 0),
            ]
            for name, change, options, runs, status in steps:
                with self.subTest(name):
                    change()
                    before = tree(site) if os.path.isdir(site) else {}
                    if os.path.exists(calls):
                        os.remove(calls)
                    done = run("--collection", top, "-o", site, "--pagefind", pagefind, *options)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertEqual(os.path.exists(calls), runs)
                    if status:
                        continue
                    with open(index) as f:
                        self.assertEqual(f.read(), "export const search = 1;\n")
                    if not runs:
                        self.assertEqual(tree(site), before)


def write_program(folder):
    """The files of a build of the program for a web browser, as make web leaves them."""
    os.makedirs(folder, exist_ok=True)
    for name, text in (("brevinor.js", "var Module;"), ("brevinor.wasm", "\0asm"),
                       ("index.html", "<!DOCTYPE html>\n<html>\n<head>\n</head>\n<body>\n</body>\n"
                                      "</html>\n")):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


class Program(unittest.TestCase):
    """--program: each disk's site holds the program on its copy of the disk, and
    its card links to it; the program's folder is the export's as far as it holds
    the export's files alone; a run without it takes it away."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="brevinor-program-")
        self.top, self.site = os.path.join(self.work, "shelf"), os.path.join(self.work, "site")
        self.program = os.path.join(self.work, "program")
        write_program(self.program)
        for name in ("one", "two"):
            write_disk(os.path.join(self.top, name), name.title(), ["words of " + name])

    def tearDown(self):
        shutil.rmtree(self.work)

    def export(self, *arguments):
        return run("--collection", self.top, "-o", self.site, "-j", "2", *arguments)

    def catalogue(self):
        with open(os.path.join(self.site, "index.html"), encoding="utf-8") as f:
            return f.read()

    def test_each_card_runs_its_disks_program_until_a_run_without_it(self):
        plain = self.export()
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertNotIn("program.html", self.catalogue())
        shown = self.export("--program", "--program-files", self.program)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        # The program's page is no page of the disk's: the summary counts as before.
        self.assertEqual(re.search(rb"\d+ pages", shown.stderr).group(),
                         re.search(rb"\d+ pages", plain.stderr).group())
        page = self.catalogue()
        for name in ("one", "two"):
            self.assertIn('<a href="%s/program.html" aria-label="Run the program on %s">Run the program'
                          '</a>' % (name, name.title()), page)
            copy = os.path.join(self.site, name, "program", "disk", "!text1.txt")
            self.assertTrue(filecmp.cmp(copy, os.path.join(self.top, name, "!text1.txt"), False))
        with open(os.path.join(self.site, "catalogue", "disks.js")) as f:
            self.assertEqual(f.read().count('"program": true'), 2)
        # A file of the user's in a disk's program folder fails that disk, and stays.
        mine = os.path.join(self.site, "one", "program", "mine.txt")
        with open(mine, "w") as f:
            f.write("the user's own")
        without = self.export()
        self.assertEqual(without.returncode, 1, without.stderr)
        self.assertTrue(os.path.exists(mine))
        os.remove(mine)
        without = self.export()
        self.assertEqual(without.returncode, 0, without.stderr)
        for name in ("one", "two"):
            self.assertEqual(sorted(path for path in tree(os.path.join(self.site, name))
                                    if "program" in path), [])
        self.assertNotIn("program.html", self.catalogue())

    def test_without_the_programs_files_nothing_is_written(self):
        for arguments, environment, said in (
                (["--program-files", self.work], {}, b"--program-files: " + self.work.encode()),
                ([], {"BREVINOR_PROGRAM": self.work}, b"BREVINOR_PROGRAM: " + self.work.encode())):
            result = subprocess.run([EXPORT, "--collection", self.top, "-o", self.site, "--program",
                                     *arguments], capture_output=True, timeout=120,
                                    env={**ENVIRONMENT, **environment})
            self.assertEqual(result.returncode, 69, result.stderr)
            self.assertIn(said + b" holds no build of the program", result.stderr)
            self.assertFalse(os.path.exists(self.site))


class CommandLine(unittest.TestCase):
    def test_bad_command_lines_and_folders(self):
        with tempfile.TemporaryDirectory() as work:
            disk = os.path.join(work, "disk")
            write_disk(disk, "One", ["x"])
            cases = [
                (["--collection", work], 2, b"-o SITE"),
                (["--collection", work, "-o", os.path.join(work, "s"), "-j", "0"], 2, b"-j takes"),
                (["--collection", work, "-o", os.path.join(work, "s"), "--bogus"], 2, b"unknown"),
                (["--collection", os.path.join(work, "none"), "-o", os.path.join(work, "s")], 66,
                 b"none"),
                (["--collection", disk, "-o", os.path.join(work, "s")], 66, b"is a disk itself"),
                (["--name-of", work, "elsewhere"], 1, b"not an entry"),
            ]
            for arguments, status, message in cases:
                result = run(*arguments)
                self.assertEqual(result.returncode, status, (arguments, result.stderr))
                self.assertIn(message, result.stderr, arguments)

    def test_one_reading_of_the_options_in_every_mode(self):
        # For a DISK, a collection, --name-of and --list alike: a value in each
        # of its forms, -h and -V wherever they stand, and an option of another
        # mode refused before anything is written.
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            disk = os.path.join(top, "one")
            write_disk(disk, "One", ["x"])

            def site(name):
                return os.path.join(work, name)

            help_start = b"usage: brevinor-export [OPTION]... DISK -o FOLDER\n"
            version = rb"brevinor-export \d+\.\d+\.\d+\n"
            # name, arguments, exit status, the start of standard output (for
            # 0) or words of standard error (for 2), the site made if any.
            cases = [
                ("--help after --collection", ["--collection", top, "--help"], 0, help_start, None),
                ("--help after an option of another mode", ["-j", "2", disk, "-h"], 0, help_start,
                 None),
                ("-V with a DISK", [disk, "-o", site("v"), "-V"], 0, version, None),
                ("-V in a collection", ["--collection", top, "-o", site("v"), "-V"], 0, version,
                 None),
                ("-V with --name-of", ["--name-of", top, "one", "-V"], 0, version, None),
                ("--version with --list", ["--list", top, "--version"], 0, version, None),
                ("--collection=DIR", ["--collection=" + top, "-o", site("a")], 0, b"", "a"),
                ("-oSITE and --jobs=N", ["--collection", top, "-o" + site("b"), "--jobs=2"], 0,
                 b"", "b"),
                ("--output=SITE and -jN", ["--output=" + site("c"), "-j2", "--collection", top],
                 0, b"", "c"),
                ("--mono and --codepage in a collection",
                 ["--collection", top, "-o", site("d"), "--mono", "--codepage", "850"], 0, b"",
                 "d"),
                ("--list=DIR with a code page", ["--list=" + top, "--codepage=850"], 0, b"one\t",
                 None),
                ("--name-of=DIR ENTRY", ["--name-of=" + top, "one"], 0, b"one\n", None),
                ("-j with a DISK", ["-j", "2", disk, "-o", site("e")], 2,
                 b"option -j goes with --collection, not with a DISK", None),
                ("--in-collection in a collection",
                 ["--collection", top, "-o", site("e"), "--in-collection"], 2,
                 b"option --in-collection goes with a DISK, not with --collection", None),
                ("-o with --list", ["--list", top, "-o", site("e")], 2,
                 b"option -o goes with a DISK or --collection, not with --list", None),
                ("--codepage with --name-of", ["--name-of", top, "one", "--codepage", "850"], 2,
                 b"option --codepage goes with a DISK, --collection or --list, not with --name-of",
                 None),
                ("--catalogue-only with a DISK", ["--catalogue-only", disk, "-o", site("e")], 2,
                 b"option --catalogue-only goes with --collection", None),
                ("two modes", ["--collection", top, "-o", site("e"), "--list", top], 2,
                 b"--collection and --list do not go together", None),
                ("a DISK in a collection", ["--collection", top, "-o", site("e"), disk], 2,
                 b"no DISK goes with --collection", None),
                ("a flag given a value", ["--collection", top, "-o", site("e"), "--force=yes"], 2,
                 b"option --force takes no value", None),
                ("--name-of without ENTRY", ["--name-of", top], 2, b"--name-of takes DIR ENTRY",
                 None),
                ("an unknown option in a collection",
                 ["--collection", top, "--bogus", "-o", site("e")], 2,
                 b"unknown option --bogus\nusage: brevinor-export [OPTION]... --collection DIR",
                 None),
            ]
            for name, arguments, status, said, made in cases:
                with self.subTest(name):
                    result = run(*arguments)
                    self.assertEqual(result.returncode, status, result.stderr)
                    if status == 2:
                        self.assertIn(said, result.stderr)
                        self.assertRegex(result.stderr, rb"\nusage: brevinor-export [^\n]*\n$")
                        self.assertEqual(result.stdout, b"")
                    else:
                        self.assertRegex(result.stdout, b"^" + (said if said == version
                                                                else re.escape(said)))
                    if made:
                        self.assertTrue(os.path.isfile(os.path.join(site(made), "index.html")))
                        self.assertTrue(os.path.isdir(os.path.join(site(made), "one")))
            self.assertFalse(os.path.exists(site("e")))
            self.assertFalse(os.path.exists(site("v")))
            # Each form of a value gives the site the spaced form gives.
            self.assertEqual(tree(site("a")), tree(site("b")))
            self.assertEqual(tree(site("b")), tree(site("c")))

    def test_force_replaces_what_site_holds_under_the_catalogues_names(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            write_disk(os.path.join(top, "one"), "One", ["x"])
            site = os.path.join(work, "site")
            os.makedirs(site)
            index = os.path.join(site, "index.html")
            with open(index, "w") as f:
                f.write("my own page")
            refused = run("--collection", top, "-o", site)
            self.assertEqual(refused.returncode, 73, refused.stderr)
            self.assertIn(b"index.html", refused.stderr)
            with open(index) as f:
                self.assertEqual(f.read(), "my own page")
            forced = run("--collection", top, "-o", site, "--force")
            self.assertEqual(forced.returncode, 0, forced.stderr)
            with open(index) as f:
                self.assertIn("One", f.read())
            # Now the export's own, it is replaced without --force.
            again = run("--collection", top, "-o", site)
            self.assertEqual(again.returncode, 0, again.stderr)


def snapshot(folder):
    """Every name under the folder, links not followed: a file's bytes, a
    link's target, a folder as itself."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            key = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[key] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                found[key] = ("folder",)
            else:
                with open(path, "rb") as f:
                    found[key] = ("file", f.read())
    return found


def write_pagefind(path, calls=None):
    """A stand-in for the pagefind program: a bundle of two files in its
    --output-path; where PAGEFIND_HOLD names a file, it first says it has
    started (that name + ".started") and waits for the file (a minute at most).
    With calls, each run adds a line to that file."""
    with open(path, "w") as f:
        f.write("#!/bin/sh\n"
                + ("echo run >> '%s'\n" % calls if calls else "") +
                "out=\n"
                "while [ $# -gt 0 ]; do [ \"$1\" = --output-path ] && out=$2; shift; done\n"
                "if [ -n \"$PAGEFIND_HOLD\" ]; then\n"
                "  : > \"$PAGEFIND_HOLD.started\"; i=0\n"
                "  while [ ! -e \"$PAGEFIND_HOLD\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                "fi\n"
                "mkdir -p \"$out\"\n"
                "echo 'export const search = 1;' > \"$out/pagefind.js\"\n"
                "echo '{}' > \"$out/pagefind-entry.json\"\n")
    os.chmod(path, 0o755)


def wait_for(path, child, seconds=60):
    """Waits until the path exists, failing where the child ends first or the
    time runs out."""
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if child.poll() is not None or time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class OnlyInsideSite(unittest.TestCase):
    """A shelf of two disks, and a victim outside SITE: an exported site of
    another disk (whose record a followed link would let the collection act on)
    with files of every kind the collection clears from its work folder."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="brevinor-inside-")
        self.top = os.path.join(self.work, "shelf")
        for name in ("one", "two"):
            write_disk(os.path.join(self.top, name), "Disk " + name, ["words of " + name])
        write_disk(os.path.join(self.work, "other"), "Another disk", ["other words"])
        self.victim = os.path.join(self.work, "victim")
        self.victim_file = os.path.join(self.work, "victim.html")
        self.make_victims()
        self.pagefind = os.path.join(self.work, "pagefind")
        write_pagefind(self.pagefind)
        self.site = os.path.join(self.work, "site")

    def make_victims(self):
        shutil.rmtree(self.victim, ignore_errors=True)
        self.assertEqual(run(os.path.join(self.work, "other"), "-o", self.victim).returncode, 0)
        for name in ("a.png", "b.tmp", "c.result", "keep.txt"):
            with open(os.path.join(self.victim, name), "w") as f:
                f.write("the user's own " + name)
        with open(self.victim_file, "w") as f:
            f.write("the user's own page")
        self.untouched = snapshot(self.work)

    def tearDown(self):
        shutil.rmtree(self.work)

    def collection(self, *more):
        return run("--collection", self.top, "-o", self.site, "--pagefind", self.pagefind, *more)

    def assertVictimsUntouched(self):
        now = snapshot(self.work)
        for path, what in self.untouched.items():
            if path.startswith("victim"):
                self.assertEqual(now.get(path), what, path)
        self.assertEqual(sorted(p for p in now if p.startswith("victim")),
                         sorted(p for p in self.untouched if p.startswith("victim")))

    def test_a_link_in_site_is_never_written_through(self):
        # The name planted as a link, to the victim folder or file; the status
        # without --force and the words it says (None: the run goes on, and the
        # link, a name of the collection's own, is taken away or replaced).
        refused = rb"is a link, not a folder the export made \(--force replaces it\)"
        foreign = rb" holds what the export did not write: %s \(--force replaces them\)"
        cases = [
            (".brevinor-work", "folder", 0, None),
            (".brevinor-new-one", "folder", 0, None),
            (".brevinor-old-one", "folder", 0, None),
            (".brevinor-collection", "file", 0, None),
            (".brevinor-lock", "file", 0, None),
            ("catalogue", "folder", 73, b"/catalogue " + refused),
            ("one", "folder", 73, b"/one " + refused),
            ("pagefind", "folder", 73, b"/pagefind is a link: the index is written into a "
             b"folder of its own alone"),
            ("index.html", "file", 73, foreign % b"index.html"),
            ("skipped.html", "file", 73, foreign % b"skipped.html"),
            (".brevinor-export", "file", 73, foreign % rb"\.brevinor-export"),
        ]
        for name, kind, status, said in cases:
            for force in (False, True):
                with self.subTest(name=name, force=force):
                    self.make_victims()
                    shutil.rmtree(self.site, ignore_errors=True)
                    os.makedirs(self.site)
                    link = os.path.join(self.site, name)
                    os.symlink(self.victim if kind == "folder" else self.victim_file, link)
                    result = self.collection(*(["--force"] if force else []))
                    self.assertVictimsUntouched()
                    # The index's folder is never replaced, as for a single disk.
                    if status and (not force or name == "pagefind"):
                        self.assertEqual(result.returncode, status, result.stderr)
                        self.assertRegex(result.stderr, re.escape(self.site.encode()) + said)
                        # Refused before anything is written: SITE is as it was.
                        self.assertEqual(snapshot(self.site), {name: ("link", os.readlink(link))})
                        continue
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertFalse(os.path.islink(link), "the link is still there")
                    self.assertTrue(os.path.isdir(os.path.join(self.site, "one")))
                    titles = [c["title"] for c in Catalogue(os.path.join(self.site, "index.html")).cards]
                    self.assertEqual(titles, ["Disk one", "Disk two"])
                    self.assertTrue(os.path.isfile(os.path.join(self.site, "pagefind", "pagefind.js")))
                    # And the next run over the mended site is at ease.
                    again = self.collection()
                    self.assertEqual(again.returncode, 0, again.stderr)
                    self.assertIn(b"(0 exported, 2 unchanged)", again.stderr)
                    self.assertVictimsUntouched()

    def test_what_site_holds_of_the_users_is_refused_before_anything_is_written(self):
        # A user's file (or a file in a folder's place) under a name the
        # collection writes: refused with 73 and SITE left file for file.
        held = "%s holds what the export did not write: %s (--force replaces them)"
        no_folder = "%s is not a folder the export made (--force replaces it)"
        cases = [
            ("index.html", b"a page of my own", held % ("", "index.html")),
            ("skipped.html", b"my own list", held % ("", "skipped.html")),
            ("catalogue/catalogue.css", b"body { }", held % ("/catalogue", "catalogue.css")),
            ("catalogue/one.png", b"my own picture", held % ("/catalogue", "one.png")),
            ("catalogue/favicon.svg", b"<svg/>", held % ("/catalogue", "favicon.svg")),
            ("catalogue/two@2x.png", b"my own picture", held % ("/catalogue", "two@2x.png")),
            (".brevinor-export", b"my own notes", held % ("", ".brevinor-export")),
            ("catalogue/.brevinor-export", b"my own notes", held % ("/catalogue", ".brevinor-export")),
            ("one", b"a file where the disk's site goes", no_folder % "/one"),
            ("catalogue", b"a file where the catalogue's folder goes", no_folder % "/catalogue"),
        ]
        for name, mine, said in cases:
            with self.subTest(name):
                shutil.rmtree(self.site, ignore_errors=True)
                os.makedirs(os.path.dirname(os.path.join(self.site, name)), exist_ok=True)
                with open(os.path.join(self.site, name), "wb") as f:
                    f.write(mine)
                with open(os.path.join(self.site, "notes.txt"), "w") as f:
                    f.write("mine too")
                before = snapshot(self.site)
                result = self.collection()
                self.assertEqual(result.returncode, 73, result.stderr)
                self.assertEqual(result.stderr.decode(), "brevinor-export: " + self.site + said + "\n")
                self.assertEqual(snapshot(self.site), before)
                forced = self.collection("--force")
                self.assertEqual(forced.returncode, 0, forced.stderr)
                self.assertTrue(os.path.isfile(os.path.join(self.site, "one", "index.html")))
                with open(os.path.join(self.site, "notes.txt")) as f:
                    self.assertEqual(f.read(), "mine too")

    def test_a_tampered_record_acts_on_no_name_but_a_disks(self):
        first = self.collection()
        self.assertEqual(first.returncode, 0, first.stderr)
        record = os.path.join(self.site, ".brevinor-collection")
        with open(record) as f:
            line = f.read().splitlines()[1]
        rest = line[line.index("\t"):]
        kept = snapshot(self.site)
        # Names of the collection's own, and names it gives no disk: each "a
        # disk that is gone" were it taken for one.
        os.makedirs(os.path.join(self.site, "Upper"))
        with open(os.path.join(self.site, "Upper", "page.html"), "w") as f:
            f.write("mine")
        with open(record, "a") as f:
            for name in ("catalogue", "pagefind", "index.html", "skipped.html", "Upper", "..",
                         ".brevinor-work"):
                f.write(name + rest + "\n")
        shutil.copytree(self.site, os.path.join(self.work, "copy"), symlinks=True)
        again = self.collection()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn(b"(0 exported, 2 unchanged)", again.stderr)
        now = snapshot(self.site)
        for path, what in kept.items():
            if not path.startswith(".brevinor-collection"):
                self.assertEqual(now.get(path), what, path)
        self.assertTrue(os.path.isfile(os.path.join(self.site, "Upper", "page.html")))
        # The record written again knows the disks alone.
        with open(record) as f:
            self.assertEqual([l.split("\t")[0] for l in f.read().splitlines()[1:]], ["one", "two"])

    def test_site_may_not_be_dir_itself(self):
        before = snapshot(self.top)
        linked = os.path.join(self.work, "to-shelf")
        os.symlink(self.top, linked)
        for site in (self.top, self.top + "/", linked):
            with self.subTest(site):
                result = run("--collection", self.top, "-o", site)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"is the collection's own folder", result.stderr)
                self.assertEqual(snapshot(self.top), before)
        # A site in a folder inside DIR is no entry of it, and one beside it is fine.
        beside = run("--collection", os.path.join(self.top, "one", ".."), "-o",
                     os.path.join(self.work, "beside"))
        self.assertEqual(beside.returncode, 0, beside.stderr)


class OneRunAtATime(unittest.TestCase):
    def test_a_second_run_over_site_is_refused_while_the_first_runs(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            for number in range(40):
                write_disk(os.path.join(top, "disk%02d" % number), "Disk %02d" % number, ["w"])
            pagefind = os.path.join(work, "pagefind")
            write_pagefind(pagefind)
            site = os.path.join(work, "site")
            hold = os.path.join(work, "hold")
            environment = dict(ENVIRONMENT, PAGEFIND_HOLD=hold)
            # The first run holds at its end, in pagefind, until the second has
            # been refused; the second runs where the first has its workers.
            first = subprocess.Popen([EXPORT, "--collection", top, "-o", site, "-j", "1",
                                      "--pagefind", pagefind], env=environment,
                                     stderr=subprocess.PIPE)
            try:
                self.assertTrue(wait_for(os.path.join(site, ".brevinor-work"), first))
                second = run("--collection", top, "-o", site, "-j", "2")
                self.assertEqual(second.returncode, 75, second.stderr)
                self.assertEqual(second.stderr.decode(),
                                 "brevinor-export: %s is being written by another brevinor-export "
                                 "(process %d); this run leaves it to that one\n" % (site, first.pid))
                self.assertTrue(wait_for(hold + ".started", first))
                # A disk exported alone into the site's folder waits its turn as well.
                alone = run(os.path.join(top, "disk00"), "-o", site, "--in-collection")
                self.assertEqual(alone.returncode, 75, alone.stderr)
                self.assertIn(b"is being written by another brevinor-export", alone.stderr)
                self.assertIsNone(first.poll())
            finally:
                open(hold, "w").close()
                _, said = first.communicate(timeout=120)
            self.assertEqual(first.returncode, 0, said)
            self.assertIn(b"40 disks (40 exported, 0 unchanged)", said)
            titles = [c["title"] for c in Catalogue(os.path.join(site, "index.html")).cards]
            self.assertEqual(titles, ["Disk %02d" % number for number in range(40)])
            self.assertFalse(os.path.exists(os.path.join(site, ".brevinor-lock")))

    def test_a_killed_run_leaves_no_lock_that_blocks(self):
        with tempfile.TemporaryDirectory() as work:
            top = os.path.join(work, "shelf")
            for number in range(3):
                write_disk(os.path.join(top, "disk%d" % number), "Disk %d" % number, ["w"])
            pagefind = os.path.join(work, "pagefind")
            write_pagefind(pagefind)
            for site, command in ((os.path.join(work, "site"), ["--collection", top]),
                                  (os.path.join(work, "folder"), [os.path.join(top, "disk0")])):
                hold = site + ".hold"
                with self.subTest(command[0]):
                    child = subprocess.Popen([EXPORT, *command, "-o", site, "--pagefind", pagefind],
                                             env=dict(ENVIRONMENT, PAGEFIND_HOLD=hold),
                                             stderr=subprocess.DEVNULL, start_new_session=True)
                    try:
                        self.assertTrue(wait_for(hold + ".started", child))
                    finally:
                        os.killpg(child.pid, signal.SIGKILL)
                        child.wait(timeout=30)
                    self.assertTrue(os.path.exists(os.path.join(site, ".brevinor-lock")))
                    after = run(*command, "-o", site)
                    self.assertEqual(after.returncode, 0, after.stderr)
                    self.assertFalse(os.path.exists(os.path.join(site, ".brevinor-lock")))

def write_disk_in(folder, headline, text, code_page):
    """A disk of one text whose words are in the code page's bytes."""
    os.makedirs(folder, exist_ok=True)
    for name, lines in (("!brevnor.1st", ["  " + headline, "", "Press Esc for the menu."]),
                        ("brevinor.mnu", ['HEADLINE "%s"' % headline,
                                          'SELECTION " Text " !text1.txt', 'SELECTION " Leave "']),
                        ("!text1.txt", [text]),
                        ("brevinor.lpt", ['HEADLINE "Print on"', 'SELECTION " LPT1 "'])):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"".join(line.encode(code_page) + b"\r\n" for line in lines))


def code_page_shelf(work):
    """A shelf of a CP850 folder disk, a CP866 disk in a zip and a CP437 disk
    read in the default, with its .brevinor-codepages; and each disk's (title,
    from, words of its text)."""
    top = os.path.join(work, "shelf")
    disks = [("Contos de São João", "portugal/contos", "A festa de São João na aldeia", "cp850"),
             ("Русские сказки", "russian/skazki.zip", "Жили-были дед да баба", "cp866"),
             ("Smörgåsbord for ¢5", "Sweden", "Smörgåsbord, ¥ and ƒ", "cp437")]
    for title, source, words, code_page in disks:
        if source.endswith(".zip"):
            folder = os.path.join(work, "src-" + code_page)
            write_disk_in(folder, title, words, code_page)
            os.makedirs(os.path.dirname(os.path.join(top, source)), exist_ok=True)
            zip_folder(folder, os.path.join(top, source))
        else:
            write_disk_in(os.path.join(top, source), title, words, code_page)
    with open(os.path.join(top, ".brevinor-codepages"), "w") as f:
        f.write("# The shelf's code pages: the rest is 437.\nportugal/* 850\n\nrussian 866\n")
    return top, [disk[:3] for disk in disks]


class CodePages(unittest.TestCase):
    """Each disk of a shelf in the code page its line of .brevinor-codepages gives."""

    def test_each_disk_reads_in_its_own_code_page(self):
        with tempfile.TemporaryDirectory() as work:
            top, disks = code_page_shelf(work)
            site = os.path.join(work, "site")
            ran = run("--collection", top, "-o", site)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            cards = Catalogue(os.path.join(site, "index.html")).cards
            self.assertEqual(sorted((card["title"], card["facts"][1]) for card in cards),
                             sorted((title, source) for title, source, _ in disks))
            listed = run("--list", top)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            self.assertEqual(len(listed.stdout.splitlines()), 3, listed.stdout)
            for card, (title, source, words) in zip(
                    sorted(cards, key=lambda card: card["facts"][1]),
                    sorted(disks, key=lambda disk: disk[1])):
                with self.subTest(source):
                    self.assertEqual(card["img"]["alt"], "The main menu of " + title)
                    name = card["href"].split("/")[0]
                    with open(os.path.join(site, name, "text-text1.txt.html"), encoding="utf-8") as f:
                        self.assertIn(words, f.read())
                    # The disk's site is the one it has exported alone in its code page.
                    with open(os.path.join(site, name, "index.html"), encoding="utf-8") as f:
                        self.assertIn(title, f.read())

    def test_a_changed_line_exports_its_disk_alone(self):
        with tempfile.TemporaryDirectory() as work:
            top, disks = code_page_shelf(work)
            site = os.path.join(work, "site")
            self.assertEqual(run("--collection", top, "-o", site).returncode, 0)
            before = {path: os.stat(os.path.join(site, path)).st_mtime_ns for path in tree(site)}
            with open(os.path.join(top, ".brevinor-codepages"), "w") as f:
                f.write("portugal/* 437\nrussian 866\n")
            time.sleep(0.01)
            again = run("--collection", top, "-o", site)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertIn(b"(1 exported, 2 unchanged)", again.stderr)
            after = {path: os.stat(os.path.join(site, path)).st_mtime_ns for path in tree(site)}
            touched = {path.split("/")[0] for path in after
                       if "/" in path and before.get(path) != after[path]}
            self.assertEqual(touched, {"portugal-contos", "catalogue"})
            titles = {card["title"] for card in Catalogue(os.path.join(site, "index.html")).cards}
            self.assertEqual(titles, {"Contos de S╞o Jo╞o", "Русские сказки", "Smörgåsbord for ¢5"})

    def test_a_bad_line_is_refused_by_its_number_before_anything_is_written(self):
        cases = [("an unknown code page", "portugal/* 850\n# next\nrussian 9999\n", 3,
                  b"code page 9999 is not known"),
                 ("a pattern alone", "portugal/*\n", 1, b"a pattern and a code page wanted"),
                 ("no number", "\nrussian cyrillic\n", 2, b"cyrillic is no code page number")]
        with tempfile.TemporaryDirectory() as work:
            top, _ = code_page_shelf(work)
            site = os.path.join(work, "site")
            for name, text, line, why in cases:
                with self.subTest(name):
                    with open(os.path.join(top, ".brevinor-codepages"), "w") as f:
                        f.write(text)
                    said = b"brevinor-export: %s/.brevinor-codepages:%d: " % (top.encode(), line)
                    for arguments in (["--collection", top, "-o", site], ["--list", top]):
                        ran = run(*arguments)
                        self.assertEqual((ran.returncode, ran.stdout), (2, b""), ran.stderr)
                        self.assertIn(said + why, ran.stderr)
                    self.assertFalse(os.path.exists(site))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
