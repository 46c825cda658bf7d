"""The layers of src/ as the README's layout paragraph draws them: every
#include "folder/file.h" of a file in src/ names a folder its own folder may use,
and the outside libraries each have one folder that includes them.
A new arrow, or a new folder, fails here until the rule below and the README say so.

Run as: python3 test_layers.py SOURCE_DIR
"""
import os
import re
import sys
import unittest

SOURCE = None

# Which folders each folder of src/ may include, besides its own.
ALLOWED = {
    # The program: started and ended, on a terminal or on the headless PC.
    "app": {"menu", "viewer", "print", "console", "pc", "terminal", "disks", "charset"},
    # The tools above it. The checker runs the readers of the Parts on the disk;
    # the pictures and the web export run the whole program on the headless PC
    # and draw its screens with the renderers of `picture`.
    "check": {"menu", "viewer", "print", "console", "pc", "disks", "charset"},
    "shot": {"app", "picture", "pc", "disks", "charset"},
    # The program in a web browser: its backend and entry, drawing the screen
    # with the renderers of `picture`, in place of the terminal's.
    "browser": {"app", "picture", "pc", "disks", "charset"},
    # The export in rooms by job: the command over a disk's site and a
    # collection; the collection over the disk's site; the disk's site over the
    # web assets and the site folder, which see nothing of the program.
    "export": {"collection", "site", "pc", "charset"},
    "collection": {"site", "output", "web", "app", "picture", "menu", "pc", "disks", "charset"},
    "site": {"output", "web", "app", "picture", "menu", "viewer", "print", "pc", "disks",
             "charset"},
    "web": {"picture"},
    "output": set(),
    # Pictures of the PC's screen, from its cells: no program, no terminal.
    "picture": {"pc", "charset"},
    # The screens open each other: a text from a menu, the printer menu from a
    # text; printing reads the text through the viewer's store and renderer.
    "menu": {"viewer", "console", "pc"},
    "viewer": {"print", "console", "pc"},
    "print": {"menu", "viewer", "console", "pc"},
    "console": {"pc"},
    # Below the Parts: where the screen goes, where the disk comes from, the PC
    # they both serve, and the characters.
    "terminal": {"pc", "charset"},
    "disks": {"pc", "charset"},
    "pc": {"charset"},
    "charset": set(),
}

# The outside libraries and the one folder that may include their headers.
LIBRARIES = {
    "terminfo": (re.compile(r"^(ncursesw?/)?(curses|term|ncurses)\.h$"), "terminal"),
    "libarchive": (re.compile(r"^archive(_entry)?\.h$"), "disks"),
    "iconv": (re.compile(r"^iconv\.h$"), "charset"),
    "libpng": (re.compile(r"^png\.h$"), "picture"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")


def includes(source):
    """(file, line number, folder, quoted, included) for every include of src/."""
    src = os.path.join(source, "src")
    for folder in sorted(os.listdir(src)):
        top = os.path.join(src, folder)
        if not os.path.isdir(top):
            continue
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        system = SYSTEM_INCLUDE.match(line)
                        if match or system:
                            yield (os.path.relpath(path, source), number, folder,
                                   bool(match), (match or system).group(1))


def arrows(source):
    """(file, line number, from folder, to folder) for every quoted include of src/."""
    for path, number, folder, quoted, target in includes(source):
        if quoted:
            to = target.split("/")[0] if "/" in target else folder
            yield path, number, folder, to


def wrong_arrows(source, allowed):
    return ["%s:%d: %s -> %s" % (path, number, frm, to)
            for path, number, frm, to in arrows(source)
            if to != frm and to not in allowed.get(frm, set())]


class Layers(unittest.TestCase):

    def test_every_folder_of_src_has_a_rule(self):
        src = os.path.join(SOURCE, "src")
        folders = {f for f in os.listdir(src) if os.path.isdir(os.path.join(src, f))}
        self.assertEqual(sorted(folders - set(ALLOWED)), [])
        self.assertEqual(sorted(set(ALLOWED) - folders), [])

    def test_no_include_goes_against_the_layers(self):
        self.assertEqual(wrong_arrows(SOURCE, ALLOWED), [])

    def test_each_outside_library_is_included_in_its_own_folder_only(self):
        wrong = []
        for path, number, folder, quoted, target in includes(SOURCE):
            for library, (header, owner) in LIBRARIES.items():
                if not quoted and header.match(target) and folder != owner:
                    wrong.append("%s:%d: %s includes %s" % (path, number, folder, library))
        self.assertEqual(wrong, [])

    def test_the_rule_catches_an_arrow_across(self):
        # The check itself, on the rule: nothing below the Parts reaches up, the
        # terminal and the disks never use each other, the Parts see only the PC.
        below = ("terminal", "disks", "pc", "charset")
        for low in below:
            for up in set(ALLOWED) - set(below):
                self.assertNotIn(up, ALLOWED[low], low)
        self.assertNotIn("disks", ALLOWED["terminal"])
        self.assertNotIn("terminal", ALLOWED["disks"])
        for part in ("menu", "viewer", "print", "console"):
            self.assertFalse(ALLOWED[part] & {"terminal", "disks"}, part)
        # The program and the tools above it are used by none of the parts.
        parts = ("menu", "viewer", "print", "console") + below
        for above in ("app", "check", "shot", "export", "picture", "site", "collection", "web",
                      "output"):
            self.assertFalse(any(above in ALLOWED[part] for part in parts), above)
        # The export's rooms point one way: the command over the collection,
        # the collection over a disk's site, the site over the web assets and
        # the site folder; no other tool uses them, and they use no other tool.
        rooms = ("export", "collection", "site", "web", "output")
        for low, high in (("collection", "export"), ("site", "collection"), ("site", "export"),
                          ("web", "site"), ("web", "collection"), ("web", "output"),
                          ("output", "site"), ("output", "collection"), ("output", "web")):
            self.assertNotIn(high, ALLOWED[low], low)
        for other in ("app", "check", "shot", "picture"):
            self.assertFalse(ALLOWED[other] & set(rooms), other)
        for room in rooms:
            self.assertFalse(ALLOWED[room] & {"check", "shot", "terminal"}, room)
        # And on the code: the tree read with one arrow taken away fails.
        taken = {folder: set(uses) for folder, uses in ALLOWED.items()}
        taken["console"].discard("pc")
        self.assertTrue(any(line.endswith("console -> pc")
                            for line in wrong_arrows(SOURCE, taken)))
        taken["collection"].discard("site")
        self.assertTrue(any(line.endswith("collection -> site")
                            for line in wrong_arrows(SOURCE, taken)))

    def test_the_includes_were_read(self):
        seen = {(frm, to) for _, _, frm, to in arrows(SOURCE)}
        for arrow in (("menu", "viewer"), ("console", "pc"), ("terminal", "pc"),
                      ("disks", "pc"), ("pc", "charset"), ("export", "collection"),
                      ("collection", "site"), ("site", "web"), ("site", "output")):
            self.assertIn(arrow, seen)


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
