"""Hostile disks against the four programs, each run as a child process with a
time limit: a FAT32 image whose FAT is a gigabyte (a sparse file), a 7z that
asks for a 4 GiB dictionary, damaged and crowded archives, hard links in tar and
cpio, and names outside ASCII in a 7z, a zip and a Joliet-only ISO, all made at
test time in a temporary folder by the real tools (a hostile image or a damaged
xar by hand, as no tool writes one).

Memory is measured as the child's peak (wait4's ru_maxrss). Under a memory
limit (RLIMIT_AS in the child) every program ends with its documented status
and one line on standard error, never an abort; those cases cannot run under
AddressSanitizer, whose shadow memory needs a huge address space, and are
skipped there by name.

Run as: python3 test_hostile_disks.py BREVINOR CHECK SHOT EXPORT plain|asan
"""

import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

PROGRAMS = {}
# Known when the test cases are defined: their skips depend on it.
ASAN = len(sys.argv) == 6 and sys.argv[5] == "asan"
# Seconds: a fault that hangs a child ends the test, not the suite (the
# sanitizers' build reads the deepest archive several times slower).
TIME_LIMIT = 90 if ASAN else 30

MAIN_MENU = b'HEADLINE "Main"\r\nSELECTION "A" !A.TXT\r\nSELECTION "B" !B.TXT\r\n'
OPENING = b"The opening text\r\n"
TEXT = b"The text\r\n"


class Run:
    def __init__(self, status, out, err, peak_kib):
        self.status, self.out, self.err, self.peak_kib = status, out, err, peak_kib

    @property
    def err_lines(self):
        # The export's line that its search is off (no pagefind here) tells
        # nothing of the disk.
        return [line for line in self.err.decode("utf-8", "replace").split("\n")
                if line and not line.startswith("brevinor-export: search is off: ")]


def run(program, *arguments, memory_limit=None, cwd=None):
    """The program as a child with a time limit, under a memory limit if given:
    its exit status (-N for signal N), its output, and its own peak resident
    memory in KiB, from wait4."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        env = dict(os.environ, LC_ALL="C", LANG="C", TERM="dumb")
        pid = os.fork()
        if pid == 0:
            try:
                if memory_limit:
                    resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))
                os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
                os.dup2(out.fileno(), 1)
                os.dup2(err.fileno(), 2)
                if cwd:
                    os.chdir(cwd)
                signal_alarm(TIME_LIMIT)
                os.execve(PROGRAMS[program], [PROGRAMS[program], *arguments], env)
            finally:
                os._exit(127)
        _, wait_status, usage = os.wait4(pid, 0)
        if os.WIFSIGNALED(wait_status):
            status = -os.WTERMSIG(wait_status)
        else:
            status = os.WEXITSTATUS(wait_status)
        out.seek(0)
        err.seek(0)
        return Run(status, out.read(), err.read(), usage.ru_maxrss)


def signal_alarm(seconds):
    # SIGALRM's default ends the child: a hang ends as a signal, which fails the test.
    import signal
    signal.signal(signal.SIGALRM, signal.SIG_DFL)
    signal.alarm(seconds)


# ------------------------------------------------------------------ fixtures

def write_disk(folder, files):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def tool(*command, cwd=None, env=None):
    subprocess.run(command, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def seven_zip():
    return shutil.which("7zz") or shutil.which("7z")


SECTOR = 512
GIB = 1 << 30


def huge_fat32_image(path):
    """A 1 GiB sparse FAT32 image whose one FAT fills all but its last 8 KiB
    (268 million entries), and whose 16 clusters of data hold a small disk."""
    reserved, data_sectors = 32, 16
    total_in_file = GIB // SECTOR
    fat_sectors = total_in_file - reserved - data_sectors
    boot = bytearray(SECTOR)
    boot[0:3] = b"\xEB\x58\x90"
    boot[3:11] = b"BREVINOR"
    struct.pack_into("<HBHBHHBHHHII", boot, 0x0B, SECTOR, 1, reserved, 1, 0, 0, 0xF8, 0,
                     63, 255, 0, 0xFFFFFFFF)
    struct.pack_into("<IHHI", boot, 0x24, fat_sectors, 0, 0, 2)
    boot[0x1FE:0x200] = b"\x55\xAA"
    files = [(b"BREVINORMNU", MAIN_MENU), (b"!BREVNOR1ST", OPENING), (b"!A      TXT", TEXT),
             (b"!B      TXT", TEXT)]
    fat = struct.pack("<II", 0x0FFFFFF8, 0x0FFFFFFF) + struct.pack("<I", 0x0FFFFFFF) * (1 + len(files))
    root = bytearray(SECTOR)
    clusters = []
    for number, (name, data) in enumerate(files):
        struct.pack_into("<11sB8xH4xHI", root, 32 * number, name, 0x20, 0, 3 + number, len(data))
        clusters.append(data.ljust(SECTOR, b"\0"))
    data_offset = (reserved + fat_sectors) * SECTOR
    with open(path, "wb") as f:
        f.write(boot)
        f.seek(reserved * SECTOR)
        f.write(fat)
        f.seek(data_offset)
        f.write(bytes(root) + b"".join(clusters))
        f.truncate(GIB)


def seven_zip_with_a_4_gib_dictionary(folder, path):
    """A 7z (made by 7-Zip, its header uncompressed) whose LZMA coder is then
    told to use a dictionary of 4 GiB, with both CRCs of its header made right."""
    write_disk(folder, {"BIG.BIN": os.urandom(100000)})
    tool(seven_zip(), "a", "-bd", "-mhc=off", "-m0=lzma:d=1m", path, "BIG.BIN", cwd=folder)
    data = bytearray(read_file(path))
    at = data.find(bytes([3, 1, 1, 5, 0x5D]))
    assert at > 0, "no LZMA coder in the 7z's header"
    data[at + 5:at + 9] = struct.pack("<I", 0xFFFFFFFF)
    offset, size = struct.unpack_from("<QQ", data, 12)
    struct.pack_into("<I", data, 28, zlib.crc32(data[32 + offset:32 + offset + size]))
    struct.pack_into("<I", data, 8, zlib.crc32(data[12:32]))
    write_file(path, data)


def zip_with_a_name_no_locale_reads(path):
    """A zip (Python's zipfile) whose UTF-8-flagged name is then made no UTF-8."""
    import zipfile
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("BREVINOR.MNU", MAIN_MENU)
        archive.writestr("caf\u00e9.txt", "x")
    write_file(path, read_file(path).replace("caf\u00e9".encode(), b"caf\xff\xfe"))


def damaged_xar(path):
    """A xar whose table of contents is XML cut short: the XML library's
    message ends with a line end."""
    xml = b'<?xml version="1.0"?><xar><toc><file id="1"><name>a</name></file></toc'
    packed = zlib.compress(xml)
    with open(path, "wb") as f:
        f.write(b"xar!" + struct.pack(">HHQQI", 28, 1, len(packed), len(xml), 0) + packed)


class HostileDisks(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="brevinor-hostile-")
        self.addCleanup(shutil.rmtree, self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assert_one_line(self, result, program, words):
        lines = result.err_lines
        self.assertEqual(len(lines), 1, "%s: %r" % (program, lines))
        self.assertIn(words, lines[0], program)
        self.assertTrue(lines[0].startswith(program + ": "), lines[0])

    def open_with_every_program(self, disk, memory_limit=None):
        """What each program makes of the disk: brevinor (which needs a
        terminal once the disk is open), the check, a picture, a site."""
        site = self.path("site")
        return {
            "brevinor": run("brevinor", disk, memory_limit=memory_limit),
            "brevinor-check": run("brevinor-check", disk, memory_limit=memory_limit),
            "brevinor-shot": run("brevinor-shot", disk, "--keys", "Esc", "-o",
                                 self.path("shot.txt"), memory_limit=memory_limit),
            "brevinor-export": run("brevinor-export", disk, "-o", site, memory_limit=memory_limit),
        }

    # -------------------------------------------------------------- memory

    def test_a_fat32_image_with_a_gigabyte_fat_costs_what_its_files_hold(self):
        image = self.path("HUGE.IMG")
        huge_fat32_image(image)
        self.assertLess(os.stat(image).st_blocks * 512, 1 << 20, "the image is not sparse")
        check = self.check_clean(image)
        shot = run("brevinor-shot", image, "--keys", "Esc", "-o", self.path("menu.txt"))
        self.assertEqual(shot.status, 0, shot.err)
        self.assertIn("Main", read_text(self.path("menu.txt")))
        for name, result in (("brevinor-check", check), ("brevinor-shot", shot)):
            print("%s on a 1 GiB FAT32 image: peak %d KiB" % (name, result.peak_kib),
                  file=sys.stderr)
            if not ASAN:
                self.assertLess(result.peak_kib, 64 * 1024, name)

    @unittest.skipIf(ASAN, "memory limits cannot hold under AddressSanitizer")
    def test_under_a_memory_limit_the_huge_fat_image_opens_or_is_out_of_memory(self):
        image = self.path("HUGE.IMG")
        huge_fat32_image(image)
        # Room for the mapped image: it opens in every program.
        # brevinor gets as far as wanting a terminal, the check and the export
        # find only the missing printer menu.
        opened = {"brevinor": (1, ["brevinor: there is no terminal to show the screen on."]),
                  "brevinor-check": (1, ["read in code page 437", "1 problem in 1 file"]),
                  "brevinor-shot": (0, []),
                  "brevinor-export": (1, ["brevinor-export: brevinor.lpt (F1 in a text): "
                                          "Runtime error 002 at "])}
        for program, result in self.open_with_every_program(image, 1536 << 20).items():
            # The report's place in the program is left out.
            lines = [re.sub(r"(Runtime error \d{3} at ).*", r"\1", line) for line in result.err_lines]
            self.assertEqual((result.status, lines), opened[program], program)
        # No room for it: out of memory, never "not a disk image".
        expected = {"brevinor": 66, "brevinor-check": 3, "brevinor-shot": 66, "brevinor-export": 66}
        for program, result in self.open_with_every_program(image, 512 << 20).items():
            self.assertEqual(result.status, expected[program], "%s: %r" % (program, result.err))
            self.assert_one_line(result, program, "HUGE.IMG: out of memory")

    @unittest.skipIf(ASAN, "memory limits cannot hold under AddressSanitizer")
    def test_under_a_memory_limit_a_7z_asking_for_4_gib_is_out_of_memory(self):
        archive = self.path("DICT.7Z")
        seven_zip_with_a_4_gib_dictionary(self.path("src"), archive)
        expected = {"brevinor": 66, "brevinor-check": 3, "brevinor-shot": 66, "brevinor-export": 66}
        for program, result in self.open_with_every_program(archive, 1 << 30).items():
            self.assertEqual(result.status, expected[program], "%s: %r" % (program, result.err))
            self.assert_one_line(result, program, "DICT.7Z: out of memory")

    # -------------------------------------------------------------- links and names

    def check_clean(self, disk):
        result = run("brevinor-check", disk)
        findings = [line for line in result.out.decode("utf-8", "replace").split("\n")
                    if line and "brevinor.lpt" not in line]
        self.assertEqual(findings, [], disk)
        self.assertIn(result.status, (0, 1), result.err)
        return result

    def test_a_hard_link_in_tar_or_cpio_is_the_member_it_names(self):
        source = self.path("src")
        write_disk(source, {"BREVINOR.MNU": MAIN_MENU, "!BREVNOR.1ST": OPENING, "!A.TXT": TEXT})
        os.link(os.path.join(source, "!A.TXT"), os.path.join(source, "!B.TXT"))
        names = ["BREVINOR.MNU", "!BREVNOR.1ST", "!A.TXT", "!B.TXT"]
        tool("tar", "cf", self.path("LINKS.TAR"), *names, cwd=source)
        for kind in ("odc", "newc"):
            with open(self.path("LINKS.%s" % kind.upper()), "wb") as archive:
                subprocess.run(["cpio", "-o", "-H", kind], input="\n".join(names).encode() + b"\n",
                               stdout=archive, stderr=subprocess.DEVNULL, cwd=source, check=True)
        for disk in ("LINKS.TAR", "LINKS.ODC", "LINKS.NEWC"):
            with self.subTest(disk):
                self.check_clean(self.path(disk))
                shot = run("brevinor-shot", self.path(disk), "--keys", "Esc Down Enter",
                           "-o", self.path("b.txt"))
                self.assertEqual(shot.status, 0, shot.err)
                self.assertIn("The text", read_text(self.path("b.txt")))

    def test_names_outside_ascii_in_7z_zip_and_joliet_open_as_from_a_folder(self):
        source = self.path("src")
        menu = 'HEADLINE "Main"\r\nSELECTION "Cafe" !caf\u00e9.txt\r\n'.encode("utf-8")
        write_disk(source, {"brevinor.mnu": menu, "!brevnor.1st": OPENING,
                            "!caf\u00e9.txt": TEXT})
        names = ["brevinor.mnu", "!brevnor.1st", "!caf\u00e9.txt"]
        tool(seven_zip(), "a", "-bd", self.path("names.7z"), *names, cwd=source)
        # zip marks the UTF-8 names with its flag when its locale is UTF-8.
        tool("zip", "-q", self.path("names.zip"), *names, cwd=source,
             env=dict(os.environ, LC_ALL="C.UTF-8"))
        # Info-ZIP keeps the UTF-8 name in an extra field; Python's zipfile
        # sets the entry's UTF-8 flag instead, as other archivers do.
        tool("python3", "-c", "import sys, zipfile\n"
             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
             "    for name in sys.argv[2:]: z.write(name)", self.path("flagged.zip"), *names,
             cwd=source)
        tool("genisoimage", "-quiet", "-J", "-o", self.path("names.iso"), source)
        self.check_clean(source)
        for disk in ("names.7z", "names.zip", "flagged.zip", "names.iso"):
            with self.subTest(disk):
                self.check_clean(self.path(disk))

    # -------------------------------------------------------------- messages

    def test_bad_archives_are_named_with_what_is_wrong(self):
        source = self.path("src")
        write_disk(source, {"BREVINOR.MNU": MAIN_MENU, "!BREVNOR.1ST": OPENING, "!A.TXT": TEXT,
                            "BIG.BIN": os.urandom(200000)})
        tool(seven_zip(), "a", "-bd", self.path("whole.7z"), ".", cwd=source)
        whole = read_file(self.path("whole.7z"))
        write_file(self.path("CUT.7Z"), whole[:len(whole) * 3 // 4])
        damaged_xar(self.path("BAD.XAR"))
        zip_with_a_name_no_locale_reads(self.path("BADNAME.ZIP"))
        # 10,000 folders deep, one file at the bottom: a path too long for
        # the host to name at once, so made a folder at a time.
        os.mkdir(self.path("deep"))
        here = os.open(self.path("deep"), os.O_RDONLY)
        for _ in range(10000):
            os.mkdir("D", dir_fd=here)
            inner = os.open("D", os.O_RDONLY, dir_fd=here)
            os.close(here)
            here = inner
        os.close(os.open("F.TXT", os.O_WRONLY | os.O_CREAT, dir_fd=here))
        os.close(here)
        tool("tar", "cf", self.path("DEEP.TAR"), "D", cwd=self.path("deep"))
        self.addCleanup(tool, "rm", "-rf", self.path("deep"))
        cases = [
            ("CUT.7Z", "CUT.7Z: the 7z archive is truncated"),
            ("BAD.XAR", "BAD.XAR: the archive is damaged: XML Parsing error: expected '>'"),
            ("DEEP.TAR", "DEEP.TAR: the names of its files and folders come to more than 64 MiB"),
            ("BADNAME.ZIP", "BADNAME.ZIP: the zip archive holds an entry whose name cannot be read"),
        ]
        for disk, words in cases:
            # Each is one line naming the disk and what is wrong with it.
            with self.subTest(disk):
                result = run("brevinor-check", self.path(disk))
                self.assertEqual(result.status, 66)
                self.assertIn(words, result.err_lines[0])
                self.assertNotIn("\\x0A", result.err_lines[0])
                self.assertNotIn("an error of the archive library", result.err_lines[0])
                brevinor = run("brevinor", self.path(disk))
                self.assertEqual(brevinor.status, 66)
                self.assertEqual(len(brevinor.err_lines), 1, brevinor.err_lines)
                self.assertIn(words, brevinor.err_lines[0])

    def test_an_encrypted_entry_is_said_to_be_encrypted(self):
        source = self.path("src")
        write_disk(source, {"BREVINOR.MNU": MAIN_MENU, "!BREVNOR.1ST": OPENING, "!A.TXT": TEXT,
                            "!B.TXT": TEXT})
        tool("zip", "-q", self.path("SECRET.ZIP"), "BREVINOR.MNU", "!BREVNOR.1ST", "!B.TXT",
             cwd=source)
        tool("zip", "-q", "-P", "secret", self.path("SECRET.ZIP"), "!A.TXT", cwd=source)
        result = run("brevinor-check", self.path("SECRET.ZIP"))
        self.assertIn(b'SECRET.ZIP:BREVINOR.MNU:2: entry 1 opens "!A.TXT": Runtime error 005: '
                      b"access denied (encrypted, which this program cannot unpack)", result.out)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    for name, path in zip(("brevinor", "brevinor-check", "brevinor-shot", "brevinor-export"),
                          sys.argv[1:5]):
        PROGRAMS[name] = os.path.abspath(path)
    unittest.main(argv=sys.argv[:1])


if __name__ == "__main__":
    main()
