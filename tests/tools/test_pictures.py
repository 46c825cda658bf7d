#!/usr/bin/env python3
"""docs/pictures/ holds what scripts/make_pictures.py makes now: the same
pictures, pixel for pixel, and no others.

    test_pictures.py BREVINOR_SHOT SOURCE_DIR
"""
import os
import sys
import tempfile
import unittest

SHOT, SOURCE = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures  # noqa: E402
from png_pixels import read_png  # noqa: E402

PICTURES = os.path.join(SOURCE, "docs", "pictures")


class PicturesAreWhatTheScriptMakes(unittest.TestCase):
    def test_pictures_match(self):
        with tempfile.TemporaryDirectory() as out:
            made = make_pictures.make_pictures(SHOT, out)
            self.assertEqual(sorted(os.listdir(PICTURES)), sorted(made),
                             "docs/pictures/ holds other files than the script makes")
            for name in made:
                with self.subTest(name):
                    self.assertEqual(read_png(os.path.join(PICTURES, name)),
                                     read_png(os.path.join(out, name)),
                                     f"docs/pictures/{name} is out of date: "
                                     "run scripts/make_pictures.py")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
