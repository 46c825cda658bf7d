#!/usr/bin/env python3
"""A set of two floppies, DISK1/ and DISK2/, in one zip, 7z, tar and FAT image
(made by the real tools), against the four programs: each disk named after
"//" opens its own (brevinor-shot's main menu is that disk's); the set named
alone is refused, naming both disks and how to name one, exit 66; a disk the
set does not hold is refused; a path that looks like the form is itself.

    test_disk_sets.py BREVINOR BREVINOR_CHECK BREVINOR_SHOT BREVINOR_EXPORT
"""
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import unittest

PROGRAMS = {}
NO_DISK = 66

FLOPPIES = {
    "DISK1": "First floppy of the set",
    "DISK2": "Second floppy of the set",
}


def disk_files(headline):
    return {
        "!BREVNOR.1ST": "The opening text: %s\r\n" % headline,
        "BREVINOR.MNU": 'HEADLINE "%s"\r\nSELECTION "Leave"\r\nPOSITION 10 5\r\n' % headline,
        "BREVINOR.LPT": 'HEADLINE "Print on"\r\nSELECTION "LPT1"\r\nPOSITION 30 6\r\n',
    }


def write_set(folder):
    for inner, headline in FLOPPIES.items():
        os.makedirs(os.path.join(folder, inner), exist_ok=True)
        for name, text in disk_files(headline).items():
            with open(os.path.join(folder, inner, name), "wb") as f:
                f.write(text.encode("cp437"))


def run_quietly(*command, cwd=None, env=None):
    subprocess.run(command, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def pack_zip(folder, target):
    run_quietly("zip", "-q", "-r", "-X", target, "DISK1", "DISK2", cwd=folder)


def pack_7z(folder, target):
    run_quietly(shutil.which("7zz") or shutil.which("7z"), "a", "-bd", target, "DISK1", "DISK2",
                cwd=folder)


def pack_tar(folder, target):
    run_quietly("tar", "cf", target, "DISK1", "DISK2", cwd=folder)


def pack_fat(folder, target):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    run_quietly("mkfs.fat", "-C", target, "1440")
    for inner in FLOPPIES:
        run_quietly("mmd", "-i", target, "::" + inner, env=env)
        for name in disk_files(FLOPPIES[inner]):
            run_quietly("mcopy", "-i", target, os.path.join(folder, inner, name),
                        "::%s/%s" % (inner, name), env=env)


PACKERS = [("zip", "set.zip", pack_zip), ("7z", "set.7z", pack_7z),
           ("tar", "set.tar", pack_tar), ("FAT image", "set.img", pack_fat)]


def run(program, *arguments, cwd=None):
    env = {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}
    return subprocess.run([PROGRAMS[program], *arguments], capture_output=True, cwd=cwd,
                          env=env, stdin=subprocess.DEVNULL, timeout=30)


def opening_in_a_terminal(disk, words, seconds=20):
    """Whether brevinor, started on the disk in a pseudo-terminal, draws the words."""
    leader, follower = pty.openpty()
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}
    env["TERM"] = "xterm"
    child = subprocess.Popen([PROGRAMS["brevinor"], disk], stdin=follower, stdout=follower,
                             stderr=follower, env=env, close_fds=True)
    os.close(follower)
    said = b""
    try:
        while words.encode() not in said and child.poll() is None:
            ready, _, _ = select.select([leader], [], [], seconds)
            if not ready:
                break
            try:
                said += os.read(leader, 65536)
            except OSError:
                break
    finally:
        child.kill()
        child.wait()
        os.close(leader)
    return words.encode() in said


def main_menu(disk):
    """The main menu as brevinor-shot's text picture, after Esc leaves the opening text."""
    result = run("brevinor-shot", disk, "--keys", "Esc", "--format", "txt", "-o", "-")
    if result.returncode != 0:
        raise AssertionError("brevinor-shot %s: %d %s" % (disk, result.returncode,
                                                          result.stderr.decode()))
    return result.stdout.decode()


class DiskSets(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="brevinor-sets-")
        cls.folder = os.path.join(cls.scratch, "set")
        write_set(cls.folder)
        cls.sets = []
        for kind, name, pack in PACKERS:
            pack(cls.folder, os.path.join(cls.scratch, name))
            cls.sets.append((kind, os.path.join(cls.scratch, name)))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_each_disk_named_opens_its_own_in_every_program(self):
        folder_menus = {inner: main_menu(os.path.join(self.folder, inner)) for inner in FLOPPIES}
        self.assertNotEqual(folder_menus["DISK1"], folder_menus["DISK2"])
        for kind, path in self.sets:
            for inner, headline in FLOPPIES.items():
                with self.subTest(set=kind, disk=inner):
                    for spelling in (inner, inner.lower()):
                        menu = main_menu(path + "//" + spelling)
                        self.assertIn(headline, menu)
                        self.assertEqual(menu, folder_menus[inner])
                    check = run("brevinor-check", path + "//" + inner)
                    self.assertNotEqual(check.returncode, NO_DISK, check.stderr.decode())
                    site = os.path.join(self.scratch, "site-%s-%s" % (kind.replace(" ", ""), inner))
                    export = run("brevinor-export", path + "//" + inner, "-o", site)
                    self.assertEqual(export.returncode, 0, export.stderr.decode())
                    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
                        self.assertIn("The opening text: " + headline, f.read())

    def test_the_set_named_alone_or_a_disk_it_lacks_is_refused_in_every_program(self):
        for kind, path in self.sets:
            for suffix, words in (
                    ("", ": holds 2 disks, DISK1 and DISK2; name one as %s//DISK1" % path),
                    ("//DISK3", ": holds no disk DISK3; it holds the disks DISK1 and DISK2")):
                for program in ("brevinor", "brevinor-check", "brevinor-shot", "brevinor-export"):
                    with self.subTest(set=kind, name=suffix, program=program):
                        arguments = [path + suffix]
                        if program == "brevinor-shot":
                            arguments += ["-o", os.path.join(self.scratch, "never.txt")]
                        if program == "brevinor-export":
                            arguments += ["-o", os.path.join(self.scratch, "never-site")]
                        result = run(program, *arguments)
                        self.assertEqual(result.returncode, NO_DISK, result.stderr.decode())
                        self.assertEqual(result.stderr.decode().splitlines()[0],
                                         "%s: %s%s" % (program, path, words))
                        self.assertEqual(result.stdout, b"")
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "never.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "never-site")))

    def test_a_path_that_looks_like_a_disk_inside_a_file_is_itself(self):
        # A folder named as an archive, holding a disk as the set's folder does;
        # a set reached through a path with "//" in its folders.
        looks = os.path.join(self.scratch, "looks.zip")
        os.makedirs(os.path.join(looks, "DISK2"), exist_ok=True)
        for name, text in disk_files("A folder named looks.zip").items():
            with open(os.path.join(looks, "DISK2", name), "wb") as f:
                f.write(text.encode("cp437"))
        self.assertIn("A folder named looks.zip", main_menu(looks + "//DISK2"))
        self.assertIn("A folder named looks.zip", main_menu(os.path.join(looks, "DISK2")))
        doubled = self.scratch + "//set.zip//DISK2"
        self.assertIn(FLOPPIES["DISK2"], main_menu(doubled))
        # A name with "//" after a file that is not there names that path.
        result = run("brevinor-check", os.path.join(self.scratch, "gone.zip") + "//DISK1")
        self.assertEqual(result.returncode, NO_DISK)
        self.assertIn("gone.zip//DISK1: No such file or directory", result.stderr.decode())


def pack_image(folder, target):
    """A floppy image of the disk in the folder, made by mkfs.fat and mcopy."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    run_quietly("mkfs.fat", "-C", target, "1440")
    for name in sorted(os.listdir(folder)):
        run_quietly("mcopy", "-i", target, os.path.join(folder, name), "::" + name, env=env)


def zip_up(cwd, target, *members):
    run_quietly("zip", "-q", "-X", target, *members, cwd=cwd)


class NestedContainers(unittest.TestCase):
    """A shelf: cd.iso holding GAMES/TEXTS.ZIP (the set) and GAMES/ONE.7Z (a zip of
    one image), imgs.zip of two images, zz.zip of imgs.zip, deep.zip four deep and
    bombs.zip holding a bomb."""

    HEADLINES = {"DISK1": FLOPPIES["DISK1"], "DISK2": FLOPPIES["DISK2"],
                 "d1.img": "The first image", "d2.img": "The second image"}

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="brevinor-nested-")
        cls.shelf = os.path.join(cls.scratch, "shelf")
        work = os.path.join(cls.scratch, "work")
        os.makedirs(cls.shelf)
        write_set(work)
        for image in ("d1.img", "d2.img"):
            folder = os.path.join(work, image + ".files")
            os.makedirs(folder)
            for name, text in disk_files(cls.HEADLINES[image]).items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(text.encode("cp437"))
            pack_image(folder, os.path.join(work, image))
        iso = os.path.join(work, "iso", "GAMES")
        os.makedirs(iso)
        pack_zip(work, os.path.join(iso, "TEXTS.ZIP"))
        zip_up(work, os.path.join(work, "one.zip"), "d1.img")
        run_quietly(shutil.which("7zz") or shutil.which("7z"), "a", "-bd",
                    os.path.join(iso, "ONE.7Z"), "one.zip", cwd=work)
        run_quietly("genisoimage", "-quiet", "-o", os.path.join(cls.shelf, "cd.iso"),
                    os.path.join(work, "iso"))
        zip_up(work, os.path.join(cls.shelf, "imgs.zip"), "d1.img", "d2.img")
        zip_up(cls.shelf, os.path.join(cls.shelf, "zz.zip"), "imgs.zip")
        # d1.img in a.zip in b.zip in c.zip in deep.zip: four inside deep.zip.
        inner = "d1.img"
        for outer in ("a.zip", "b.zip", "c.zip", "deep.zip"):
            zip_up(work, os.path.join(work, outer), inner)
            inner = outer
        cls.outside = os.path.join(cls.scratch, "outside")
        os.makedirs(cls.outside)
        shutil.copy(os.path.join(work, "deep.zip"), cls.outside)
        shutil.copy(os.path.join(work, "c.zip"), cls.outside)
        with open(os.path.join(work, "zero.bin"), "wb") as f:
            f.truncate(100 << 20)
        zip_up(work, os.path.join(work, "bomb.zip"), "zero.bin")
        zip_up(work, os.path.join(cls.outside, "bombs.zip"), "bomb.zip", "d1.img")
        # 40 MiB stored in a zip stored in a zip: each link within the limits,
        # the chain past them.
        chain = os.path.join(work, "chain")
        os.makedirs(chain)
        for name, text in disk_files("A disk of 40 MiB").items():
            with open(os.path.join(chain, name), "wb") as f:
                f.write(text.encode("cp437"))
        with open(os.path.join(chain, "BIG.BIN"), "wb") as f:
            f.write(os.urandom(40 << 20))
        run_quietly("zip", "-q", "-0", "-X", os.path.join(work, "inner.zip"),
                    *sorted(os.listdir(chain)), cwd=chain)
        run_quietly("zip", "-q", "-0", "-X", os.path.join(cls.outside, "chain.zip"), "inner.zip",
                    cwd=work)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def name(self, disk):
        folder = self.outside if disk.split("//")[0] in ("deep.zip", "c.zip", "bombs.zip",
                                                         "chain.zip") \
            else self.shelf
        return os.path.join(folder, disk)

    def test_each_disk_inside_opens_by_its_name_in_every_program(self):
        cases = [("cd.iso//GAMES/TEXTS.ZIP//DISK1", "DISK1"),
                 ("cd.iso//games/texts.zip//disk2", "DISK2"),
                 ("cd.iso//GAMES/ONE.7Z", "d1.img"),  # its one disk, two steps down
                 ("imgs.zip//d1.img", "d1.img"),
                 ("imgs.zip//D2.IMG", "d2.img"),
                 ("zz.zip//imgs.zip//d2.img", "d2.img"),
                 ("c.zip", "d1.img"),  # three inside: as deep as is read
                 ("bombs.zip//d1.img", "d1.img")]
        for disk, own in cases:
            with self.subTest(disk=disk):
                headline = self.HEADLINES[own]
                self.assertIn(headline, main_menu(self.name(disk)))
                self.assertTrue(opening_in_a_terminal(self.name(disk),
                                                      "The opening text: " + headline))
                check = run("brevinor-check", self.name(disk))
                self.assertNotEqual(check.returncode, NO_DISK, check.stderr.decode())
                site = os.path.join(self.scratch, "site-" + disk.replace("/", "-"))
                export = run("brevinor-export", self.name(disk), "-o", site)
                self.assertEqual(export.returncode, 0, export.stderr.decode())
                with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
                    self.assertIn("The opening text: " + headline, f.read())

    def test_a_set_inside_a_chain_too_deep_or_a_bomb_is_refused_in_every_program(self):
        cases = [
            ("imgs.zip", ": holds 2 disks, d1.img and d2.img; name one as %s//d1.img"),
            ("zz.zip", ": holds 2 disks, imgs.zip//d1.img and imgs.zip//d2.img; "
                       "name one as %s//imgs.zip//d1.img"),
            ("cd.iso", ": holds 3 disks, GAMES/ONE.7Z//one.zip//d1.img, GAMES/TEXTS.ZIP//DISK1 "
                       "and GAMES/TEXTS.ZIP//DISK2; name one as %s//GAMES/ONE.7Z//one.zip//d1.img"),
            ("imgs.zip//d3.img", ": holds no disk d3.img; it holds the disks d1.img and d2.img"),
            ("deep.zip", "//c.zip//b.zip//a.zip//d1.img: archives and images nested more than 3 "
                         "deep are not read"),
            ("deep.zip//c.zip//b.zip//a.zip//d1.img",
             "//c.zip//b.zip//a.zip//d1.img: archives and images nested more than 3 deep are "
             "not read"),
            ("bombs.zip", "//bomb.zip: unpacks, with the archives and images it lies "
                          "in, to more than 64 MiB or more than 16384 files"),
            ("chain.zip", "//inner.zip: unpacks, with the archives and images it lies "
                          "in, to more than 64 MiB or more than 16384 files"),
            ("bombs.zip//bomb.zip", "//bomb.zip: unpacks, with the archives and images it lies "
                                    "in, to more than 64 MiB or more than 16384 files"),
        ]
        for disk, words in cases:
            outer = self.name(disk.split("//")[0])
            expected = (outer + (words % outer if "%s" in words else words))
            if disk.startswith("imgs.zip//"):
                expected = outer + words
            for program in ("brevinor", "brevinor-check", "brevinor-shot", "brevinor-export"):
                with self.subTest(disk=disk, program=program):
                    arguments = [self.name(disk)]
                    if program == "brevinor-shot":
                        arguments += ["-o", os.path.join(self.scratch, "never.txt")]
                    if program == "brevinor-export":
                        arguments += ["-o", os.path.join(self.scratch, "never-site")]
                    result = run(program, *arguments)
                    self.assertEqual(result.returncode, NO_DISK, result.stderr.decode())
                    self.assertEqual(result.stderr.decode().splitlines()[0],
                                     "%s: %s" % (program, expected))
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "never.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "never-site")))

    def test_the_completion_offers_the_disks_inside_after_the_mark(self):
        build = os.path.dirname(PROGRAMS["brevinor-check"])
        script = ('source "$1"; shift; COMP_WORDS=(brevinor "$@"); COMP_CWORD=$#; '
                  '_brevinor; printf "%s\\n" "${COMPREPLY[@]}"')
        env = dict(os.environ, PATH=build + os.pathsep + os.environ["PATH"])
        for word, expected in [
                ("cd.iso//", ["cd.iso//GAMES/ONE.7Z//one.zip//d1.img",
                              "cd.iso//GAMES/TEXTS.ZIP//DISK1", "cd.iso//GAMES/TEXTS.ZIP//DISK2"]),
                ("cd.iso//GAMES/TEXTS.ZIP//D", ["cd.iso//GAMES/TEXTS.ZIP//DISK1",
                                                "cd.iso//GAMES/TEXTS.ZIP//DISK2"]),
                ("imgs.zip//d2", ["imgs.zip//d2.img"]),
                ("gone.zip//", [])]:
            with self.subTest(word=word):
                result = subprocess.run(
                    ["bash", "-c", script, "bash",
                     os.path.join(build, "packaging", "brevinor.bash"), word],
                    capture_output=True, text=True, cwd=self.shelf, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(sorted(line for line in result.stdout.splitlines() if line),
                                 expected)

    def test_a_collection_of_the_shelf_has_an_entry_for_each_disk_inside(self):
        site = os.path.join(self.scratch, "shelf-site")
        # The shelf holds the same floppies in several containers: each copy
        # its own site here, where the default gives the copies one.
        result = run("brevinor-export", "--collection", self.shelf, "-o", site, "--each-copy")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        entries = {name for name in os.listdir(site)
                   if os.path.isfile(os.path.join(site, name, "index.html"))}
        self.assertTrue({"cd.iso-games-texts.zip-disk1", "cd.iso-games-texts.zip-disk2",
                         "cd.iso-games-one.7z-one.zip-d1.img", "imgs.zip-d1.img",
                         "imgs.zip-d2.img", "zz.zip-imgs.zip-d1.img",
                         "zz.zip-imgs.zip-d2.img"} <= entries, entries)
        with open(os.path.join(site, "cd.iso-games-texts.zip-disk2", "index.html"),
                  encoding="utf-8") as f:
            self.assertIn("The opening text: " + FLOPPIES["DISK2"], f.read())


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    for name, path in zip(("brevinor", "brevinor-check", "brevinor-shot", "brevinor-export"),
                          sys.argv[1:5]):
        PROGRAMS[name] = os.path.abspath(path)
    unittest.main(argv=sys.argv[:1])


if __name__ == "__main__":
    main()
