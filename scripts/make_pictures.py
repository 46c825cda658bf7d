#!/usr/bin/env python3
"""Makes the pictures of the sample disk that the README and the authors' guide
show, with brevinor-shot, into docs/pictures/. The same program and disk always
give the same pictures; tests/tools/test_pictures.py checks that they do.

    scripts/make_pictures.py [--shot build/brevinor-shot] [--out docs/pictures]
"""
import argparse
import os
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# name, keys, what it shows
PICTURES = [
    ("opening-text", "", "the disk's opening text"),
    ("main-menu", "Esc", "the main menu over the title screen"),
    ("sub-menu", "Esc Down Enter", "a sub-menu over the main menu"),
    ("text", "Esc Enter", "a text with markup and its scroll bar"),
    ("printer-menu", "Esc Enter F1", "the printer menu over a text"),
]


def make_pictures(shot, out, disk=os.path.join(SOURCE, "disk")):
    os.makedirs(out, exist_ok=True)
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith("BREVINOR_") and k != "NO_COLOR"}
    for name, keys, _ in PICTURES:
        target = os.path.join(out, name + ".png")
        subprocess.run([shot, "--keys", keys, "-o", target, disk], check=True,
                       env=environment, stdout=subprocess.DEVNULL)
    return [name + ".png" for name, _, _ in PICTURES]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shot", default=os.path.join(SOURCE, "build", "brevinor-shot"))
    parser.add_argument("--out", default=os.path.join(SOURCE, "docs", "pictures"))
    arguments = parser.parse_args()
    for name in make_pictures(arguments.shot, arguments.out):
        print(os.path.join(arguments.out, name))


if __name__ == "__main__":
    sys.exit(main())
