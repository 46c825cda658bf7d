"""The layers of src/ as the README's layout paragraph draws them: every
#include "folder/file.h" of a file in src/ names a folder its own folder may use.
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
    "app": {"menu", "viewer", "print", "console", "platform"},
    "check": {"menu", "viewer", "print", "console", "platform"},
    # The pictures run the whole program on the headless PC.
    "shot": {"app", "platform"},
    # The web export draws with the pictures' renderer and walks the disk with
    # the checker's file identity: shared pieces that are to move down.
    "export": {"shot", "check", "menu", "viewer", "platform"},
    # The screens open each other: a text from a menu, the printer menu from a
    # text; printing reads the text through the viewer's store and renderer.
    "menu": {"viewer", "console", "platform"},
    "viewer": {"print", "console", "platform"},
    "print": {"menu", "viewer", "console", "platform"},
    "console": {"platform"},
    "platform": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def arrows(source):
    """(file, line number, from folder, to folder) for every quoted include of src/."""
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
                        if match:
                            target = match.group(1)
                            to = target.split("/")[0] if "/" in target else folder
                            yield os.path.relpath(path, source), number, folder, to


class Layers(unittest.TestCase):

    def test_every_folder_of_src_has_a_rule(self):
        src = os.path.join(SOURCE, "src")
        folders = {f for f in os.listdir(src) if os.path.isdir(os.path.join(src, f))}
        self.assertEqual(sorted(folders - set(ALLOWED)), [])

    def test_no_include_goes_against_the_layers(self):
        wrong = ["%s:%d: %s -> %s" % (path, number, frm, to)
                 for path, number, frm, to in arrows(SOURCE)
                 if to != frm and to not in ALLOWED.get(frm, set())]
        self.assertEqual(wrong, [])

    def test_the_rule_catches_an_upward_include(self):
        # The check itself: platform including console is against the rule.
        self.assertNotIn("console", ALLOWED["platform"])
        self.assertNotIn("menu", ALLOWED["console"])
        # The program and the tools above it are used by none of the parts.
        parts = ("menu", "viewer", "print", "console", "platform")
        for above in ("app", "check", "shot", "export"):
            self.assertFalse(any(above in ALLOWED[part] for part in parts), above)

    def test_the_includes_were_read(self):
        seen = {(frm, to) for _, _, frm, to in arrows(SOURCE)}
        self.assertIn(("menu", "viewer"), seen)
        self.assertIn(("console", "platform"), seen)


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
