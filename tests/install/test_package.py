"""The Debian package: CPack builds brevinor_<version>_<arch>.deb from the build
into a folder of its own; its control fields, its dependencies (those
dpkg-shlibdeps finds and libarchive, which is loaded at run time), its files,
stripped programs without build paths, and lintian with no error or warning;
and `make package`, which asks for the packaging set alone (and Emscripten, for
the program for a web browser it holds) and builds no tests.

Skipped (exit status 77) only where lintian or dpkg-shlibdeps is missing.

Run as: python3 test_package.py BUILD_DIR VERSION
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = None
VERSION = None
SKIPPED = 77

# lintian tags at warning level that the package is allowed to keep, with why.
ALLOWED_WARNINGS = {}

PROGRAMS = ["brevinor", "brevinor-check", "brevinor-shot", "brevinor-export"]
EXPECTED_FILES = (
    ["./usr/bin/" + name for name in PROGRAMS] +
    ["./usr/share/man/man1/%s.1.gz" % name for name in PROGRAMS] +
    ["./usr/share/bash-completion/completions/" + name for name in PROGRAMS] + [
        "./usr/share/man/man5/brevinor-disk.5.gz",
        "./usr/share/brevinor/sample-disk/brevinor.mnu",
        "./usr/share/brevinor/sample-disk/!brevnor.1st",
        "./usr/share/brevinor/sample-disk/brevinor.lpt",
        "./usr/share/brevinor/program/brevinor.js",
        "./usr/share/brevinor/program/brevinor.wasm",
        "./usr/share/brevinor/program/index.html",
        "./usr/share/brevinor/program/brevinor-page.js",
        "./usr/share/brevinor/program/brevinor-page.css",
        "./usr/share/doc/brevinor/copyright",
        "./usr/share/doc/brevinor/changelog.gz",
        "./usr/share/doc/brevinor/README.md",
        "./usr/share/doc/brevinor/authoring.md",
        "./usr/share/doc/brevinor/pictures/main-menu.png",
        "./usr/share/doc/brevinor/pictures/menu-chromium.png",
        "./usr/share/doc/brevinor/pictures/print-firefox.png",
        "./usr/share/doc/brevinor/pictures/program-firefox.png",
    ])


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def asked_for(set_name):
    """The Debian packages scripts/setup.sh asks for in the set, on a machine
    that has none of them and no root: a dpkg-query that finds nothing and an id
    that is not root's go before the system's on PATH."""
    with tempfile.TemporaryDirectory() as tools:
        for name, body in (("dpkg-query", "exit 1"), ("id", "echo 1000")):
            with open(os.path.join(tools, name), "w") as f:
                f.write("#!/bin/sh\n%s\n" % body)
            os.chmod(os.path.join(tools, name), 0o755)
        result = subprocess.run(["sh", os.path.join(SOURCE, "scripts/setup.sh"), set_name],
                                capture_output=True, text=True,
                                env=dict(os.environ, PATH=tools + ":" + os.environ["PATH"]))
    asked = re.search(r"^brevinor needs these Debian packages:(.*)$", result.stdout, re.M)
    assert result.returncode == 1 and asked, result.stdout + result.stderr
    return set(asked.group(1).split())


class PackageTarget(unittest.TestCase):
    """`make package` asks for the packaging set alone (and the web build's, for the
    program for a web browser the package holds) and builds no tests."""

    def test_the_packaging_set_is_the_run_set_and_what_packaging_needs(self):
        run, package, test = asked_for("run"), asked_for("package"), asked_for("test")
        self.assertEqual(package - run, {"dpkg-dev", "file"})
        self.assertLess(package, test)
        for tool in ("lintian", "libgtest-dev", "tmux", "chromium"):
            self.assertNotIn(tool, package)

    def test_make_package_sets_up_and_configures_without_the_tests(self):
        # Dry runs, into a build folder not made yet and into this one, whose
        # tests are on.
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        with tempfile.TemporaryDirectory() as work:
            for build in (os.path.join(work, "build"), os.path.abspath(BUILD)):
                with self.subTest(build):
                    result = subprocess.run(["make", "-n", "--no-print-directory", "-C", SOURCE,
                                             "BUILD=" + build, "package"], capture_output=True,
                                            text=True, env=environment)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    lines = result.stdout.splitlines()
                    setups = [line for line in lines if "scripts/setup" in line]
                    self.assertTrue(setups)
                    for line in setups:
                        self.assertRegex(line, r"^sh scripts/setup\.sh (run|package|web)$")
                    self.assertIn("sh scripts/setup.sh package", setups)
                    configures = [line for line in lines if line.startswith("cmake -S")]
                    self.assertTrue(configures)
                    self.assertIn("-DBREVINOR_TESTS=OFF", configures[-1])
                    self.assertNotIn("-DBREVINOR_TESTS=ON", result.stdout)
                    builds = [line for line in lines if line.startswith("cmake --build")]
                    self.assertEqual(len(builds), 1, builds)
                    self.assertRegex(builds[0], r"^cmake --build %s -j \d+ --target package$"
                                     % re.escape(build))


class Package(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="brevinor-package-")
        subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                        "-B", cls.folder], check=True, stdout=subprocess.DEVNULL)
        architecture = output("dpkg", "--print-architecture").strip()
        cls.deb = os.path.join(cls.folder, "brevinor_%s_%s.deb" % (VERSION, architecture))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def field(self, name):
        return output("dpkg-deb", "--field", self.deb, name).strip()

    def test_the_control_fields(self):
        self.assertEqual(self.field("Package"), "brevinor")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Section"), "text")
        depends = [entry.split()[0] for entry in self.field("Depends").split(", ")]
        # libarchive by hand; the libraries the programs link, from dpkg-shlibdeps:
        # terminfo's, and no longer ncurses's screen library.
        for package in ("libarchive13", "libc6", "libtinfo6"):
            self.assertIn(package, depends)
        self.assertNotIn("libncursesw6", depends)
        self.assertEqual(len(depends), len(set(depends)), depends)

    def test_the_description_names_what_the_package_holds(self):
        # The FAT kinds the reader reads, as brevinor --help names them, and
        # every program.
        description = self.field("Description")
        self.assertIn("FAT12, FAT16 or FAT32", " ".join(description.split()))
        for name in PROGRAMS:
            self.assertRegex(description, r"(?<![\w-])%s(?![\w-])" % re.escape(name))

    def test_the_man_pages_name_the_paths_under_usr(self):
        tree = os.path.join(self.folder, "pages")
        subprocess.run(["dpkg-deb", "--extract", self.deb, tree], check=True)
        for name in PROGRAMS:
            with gzip.open(os.path.join(tree, "usr/share/man/man1/%s.1.gz" % name), "rt") as f:
                page = f.read()
            self.assertIn("/usr/share/brevinor/sample-disk", page, name)
            self.assertNotIn(self.folder, page, name)

    def test_the_files_and_their_modes(self):
        listing = output("dpkg-deb", "--contents", self.deb).splitlines()
        entries = {line.split()[-1].rstrip("/"): line.split()[0:2] for line in listing}
        for path in EXPECTED_FILES:
            self.assertIn(path, entries)
        for path, (mode, owner) in entries.items():
            self.assertEqual(owner, "root/root", path)
            expected = ("drwxr-xr-x" if mode.startswith("d") else
                        "-rwxr-xr-x" if path.startswith("./usr/bin/") else "-rw-r--r--")
            self.assertEqual(mode, expected, path)

    def test_the_programs_are_stripped_and_hold_no_build_path(self):
        tree = os.path.join(self.folder, "tree")
        subprocess.run(["dpkg-deb", "--extract", self.deb, tree], check=True)
        source = os.environ["BREVINOR_SOURCE_DIR"].encode()
        for name in PROGRAMS:
            path = os.path.join(tree, "usr/bin", name)
            sections = output("readelf", "--section-headers", "--wide", path)
            self.assertNotIn(".debug_info", sections, name)
            self.assertNotIn(".symtab", sections, name)
            with open(path, "rb") as f:
                self.assertFalse(source in f.read(), "%s holds %s" % (name, source.decode()))

    def test_lintian_finds_no_error_or_warning(self):
        result = subprocess.run(["lintian", "--fail-on", "none", "--no-tag-display-limit",
                                 self.deb], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        found = [line for line in result.stdout.splitlines() if line.startswith("E:")
                 or (line.startswith("W:") and line.split()[2] not in ALLOWED_WARNINGS)]
        self.assertEqual(found, [])


if __name__ == "__main__":
    BUILD, VERSION = sys.argv[1], sys.argv[2]
    missing = [tool for tool in ("lintian", "dpkg-shlibdeps", "dpkg-deb")
               if shutil.which(tool) is None]
    if missing:
        # The target's own checks need none of them.
        targets = unittest.defaultTestLoader.loadTestsFromTestCase(PackageTarget)
        if not unittest.TextTestRunner(verbosity=2).run(targets).wasSuccessful():
            sys.exit(1)
        print("SKIPPED: %s not installed (scripts/setup.sh installs lintian and dpkg-dev)"
              % " and ".join(missing))
        sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1], verbosity=2)
