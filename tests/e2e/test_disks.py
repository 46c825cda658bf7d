"""Disks as readers have them, in a real terminal: one small DOS disk (upper-case
8.3 names, a sub-menu in a subfolder) as a folder, and packed by the
real tools into a zip, an lzh, a 7z, a tar.gz, an ISO 9660 image and a FAT12
floppy image (its text fragmented across clusters), and as a zip whose disk
sits in a folder; the second floppy of a zip of two, named after "//". Each opens the opening text, the main menu, the sub-menu and
the text, scrolls it and prints it to a file, with the very screens the folder
shows. Then what a bad disk gives: its name and the reason, exit 66, the
terminal untouched.

Run as: python3 test_disks.py path/to/brevinor
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402

PROGRAM = None

TEXT_LINES = ["Line %02d of the text of a packed disk" % n for n in range(1, 61)]
DISK = {
    "!BREVNOR.1ST": "The opening text of a packed disk\r\n",
    "BREVINOR.MNU": ('HEADLINE "Main menu"\r\n'
                     'SELECTION "More" SUB\\MORE.MNU\r\n'
                     'SELECTION "Leave"\r\n'
                     "POSITION 10 5\r\n"),
    "BREVINOR.LPT": ('HEADLINE "Print on"\r\n'
                     'SELECTION "LPT1, form feed"\r\n'
                     "POSITION 30 6\r\n"),
    "SUB/MORE.MNU": ('HEADLINE "More"\r\n'
                     'SELECTION "The text" !TEXT.TXT\r\n'
                     'SELECTION "Back"\r\n'
                     "POSITION 20 10\r\n"),
    "!TEXT.TXT": "".join(line + "\r\n" for line in TEXT_LINES),
}
PRINTED = DISK["!TEXT.TXT"].encode("cp437") + b"\x0c"


def write_folder(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode("cp437"))


def run(*command, cwd=None, env=None):
    subprocess.run(command, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def seven_zip():
    return shutil.which("7zz") or shutil.which("7z")


# Each packer makes `target` from the disk in `folder` (whose files are named
# as DISK names them).
def pack_zip(folder, target):
    run("zip", "-q", "-r", "-X", target, ".", cwd=folder)


def pack_lzh(folder, target):
    run("lha", "-aq", target, *sorted(DISK), cwd=folder)


def pack_7z(folder, target):
    run(seven_zip(), "a", "-bd", target, ".", cwd=folder)


def pack_tar_gz(folder, target):
    run("tar", "czf", target, ".", cwd=folder)


def pack_iso(folder, target):
    run("genisoimage", "-quiet", "-r", "-o", target, folder)


def pack_floppy(folder, target):
    """A 1.44 MB FAT12 image; the text's clusters are split round a file that
    stays: a one-cluster file is written before it and deleted."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    run("mkfs.fat", "-C", "-F", "12", target, "1440")
    for name in ("!BREVNOR.1ST", "BREVINOR.MNU", "BREVINOR.LPT"):
        run("mcopy", "-i", target, os.path.join(folder, name), "::" + name, env=env)
    run("mmd", "-i", target, "::SUB", env=env)
    filler = os.path.join(os.path.dirname(target), "FILLER.TXT")
    with open(filler, "wb") as f:
        f.write(b"x" * 512)
    run("mcopy", "-i", target, filler, "::FILLER.TXT", env=env)
    run("mcopy", "-i", target, os.path.join(folder, "SUB", "MORE.MNU"), "::SUB/MORE.MNU", env=env)
    run("mdel", "-i", target, "::FILLER.TXT", env=env)
    run("mcopy", "-i", target, os.path.join(folder, "!TEXT.TXT"), "::!TEXT.TXT", env=env)


def pack_zip_in_a_folder(folder, target):
    parent = tempfile.mkdtemp()
    try:
        shutil.copytree(folder, os.path.join(parent, "DISK1"))
        run("zip", "-q", "-r", "-X", target, "DISK1", cwd=parent)
    finally:
        shutil.rmtree(parent)


def patch_zip_method(target, name, method):
    """Sets the compression method of one entry of a zip, in its local header
    and in the central directory, as an archiver of the late 1980s wrote it."""
    with open(target, "rb") as f:
        data = bytearray(f.read())
    encoded = name.encode("cp437")
    for signature, method_at, name_length_at, name_at in ((b"PK\x03\x04", 8, 26, 30),
                                                          (b"PK\x01\x02", 10, 28, 46)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + name_length_at)[0]
            if data[at + name_at:at + name_at + length] == encoded:
                struct.pack_into("<H", data, at + method_at, method)
            at = data.find(signature, at + 4)
    with open(target, "wb") as f:
        f.write(data)


PACKERS = [
    ("zip", "disk.zip", pack_zip),
    ("lzh", "disk.lzh", pack_lzh),
    ("7z", "disk.7z", pack_7z),
    ("tar.gz", "disk.tgz", pack_tar_gz),
    ("ISO 9660", "disk.iso", pack_iso),
    ("FAT12 floppy", "disk.img", pack_floppy),
    ("zip with the disk in a folder", "disk1.zip", pack_zip_in_a_folder),
]


def walk(term):
    """Opening text, main menu, sub-menu, the text, a page down, a print, and
    every screen back out; the screen at each step."""
    screens = []

    def step(condition, what, *keys):
        term.wait_for(condition, what)
        screens.append(term.text_rows())
        if keys:
            term.send(*keys)

    step(lambda t: "opening text" in t.row(1), "the opening text", "Escape")
    step(lambda t: "Main menu" in t.row(6), "the main menu", "Enter")
    step(lambda t: "More" in t.row(11), "the sub-menu", "Enter")
    step(lambda t: t.row(1).startswith(TEXT_LINES[0]), "the text", "PageDown")
    step(lambda t: t.row(1).startswith(TEXT_LINES[24]), "the next page", "F1")
    step(lambda t: "Print on" in t.row(7), "the printer menu", "Enter")
    step(lambda t: "Print on" not in t.row(7), "the print", "Escape")
    step(lambda t: "More" in t.row(11) and "Line" not in t.row(1), "the sub-menu again", "Escape")
    step(lambda t: "Main menu" in t.row(6) and "More" not in t.row(11), "the main menu again",
         "Escape")
    return screens


class Disks(harness.TerminalAssertions, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="brevinor-disks-")
        cls.folder = os.path.join(cls.scratch, "folder")
        write_folder(cls.folder, DISK)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def read_disk(self, disk):
        """The walk through the disk named on the command line, from a start
        folder of its own where LPT1's relative file lands; the screens and
        what was printed."""
        with Session(PROGRAM, arguments=[disk], env={"BREVINOR_LPT1": "printed.out"}) as term:
            screens = walk(term)
            status = term.wait_exit()
            self.assertEqual(status.code, 0, term.dump())
            self.assertTerminalGivenBack(term, status)
            with open(os.path.join(term.disk, "printed.out"), "rb") as f:
                return screens, f.read()

    def test_every_kind_of_disk_reads_as_its_folder_does(self):
        folder_screens, printed = self.read_disk(self.folder)
        self.assertEqual(printed, PRINTED)
        for name, file_name, pack in PACKERS:
            with self.subTest(disk=name):
                target = os.path.join(self.scratch, file_name)
                pack(self.folder, target)
                screens, printed = self.read_disk(target)
                self.assertEqual(printed, PRINTED)
                for number, (screen, expected) in enumerate(zip(screens, folder_screens), 1):
                    self.assertEqual(screen, expected, "screen %d of %s" % (number, name))

    def test_one_disk_of_a_two_floppy_zip_named_after_two_slashes(self):
        parent = os.path.join(self.scratch, "two-floppies")
        shutil.copytree(self.folder, os.path.join(parent, "DISK1"))
        second = dict(DISK)
        second["!BREVNOR.1ST"] = "The opening text of the second floppy\r\n"
        write_folder(os.path.join(parent, "DISK2"), second)
        target = os.path.join(self.scratch, "two.zip")
        run("zip", "-q", "-r", "-X", target, "DISK1", "DISK2", cwd=parent)
        with Session(PROGRAM, arguments=[target + "//disk2"]) as term:
            term.wait_for(lambda t: "second floppy" in t.row(1), "the second floppy's opening text")
            term.send("Escape")
            term.wait_for(lambda t: "Main menu" in t.row(6), "its main menu")
            term.send("Escape")
            status = term.wait_exit()
            self.assertEqual(status.code, 0, term.dump())
            self.assertTerminalGivenBack(term, status)

    def test_an_entry_the_library_cannot_unpack_ends_with_its_report_and_its_name(self):
        target = os.path.join(self.scratch, "shrunk.zip")
        run("zip", "-q", "-0", "-r", "-X", target, ".", cwd=self.folder)
        patch_zip_method(target, "!BREVNOR.1ST", 1)
        with Session(PROGRAM, arguments=[target]) as term:
            status = term.wait_exit()
            self.assertEqual(status.code, 5, term.dump())
            self.assertTerminalGivenBack(term, status)
            rows = [row.rstrip() for row in term.text_rows()]
            self.assertRegex(rows[3], r"^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.$",
                             term.dump())
            self.assertIn("brevinor: !brevnor.1st: in %s as !BREVNOR.1ST, compression method 1"
                          % target, "".join(rows[4:7]), term.dump())

    def test_a_bad_disk_is_named_with_its_reason_and_the_terminal_untouched(self):
        empty = os.path.join(self.scratch, "empty.zip")
        open(empty, "wb").close()
        truncated = os.path.join(self.scratch, "truncated.zip")
        pack_zip(self.folder, truncated)
        with open(truncated, "r+b") as f:
            f.truncate(os.path.getsize(truncated) // 2)
        cases = [
            (empty, "not a folder, an archive or a FAT disk image"),
            (os.path.join(self.scratch, "missing.zip"), "No such file or directory"),
            (truncated, ""),
        ]
        for disk, reason in cases:
            with self.subTest(disk=os.path.basename(disk)), \
                    Session(PROGRAM, arguments=[disk], record_output=True) as term:
                status = term.wait_exit()
                self.assertEqual(status.code, 66)
                output = term.output_bytes()
                self.assertNotIn(b"\x1b", output, output)
                line = output.decode().strip()
                self.assertTrue(line.startswith("brevinor: " + disk + ": "), line)
                self.assertIn(reason, line)
                self.assertEqual(line.count("\n"), 0, line)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main()
