"""brevinor as installed: `cmake --install` into a staging folder (DESTDIR),
then everything from that tree alone: the programs' --version and --help, the
installed sample disk opened in a real terminal and checked by the installed
checker, every man page linted and telling what --help tells, and the bash
completion where bash-completion finds it.

Run as: python3 test_install.py BUILD_DIR VERSION
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Session  # noqa: E402

BUILD = None
VERSION = None
PREFIX = "/usr"
MAN_PAGES = ["man1/brevinor.1.gz", "man1/brevinor-check.1.gz", "man5/brevinor-disk.5.gz"]
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS",
            "EXAMPLES", "SEE ALSO"]
KEY_HELP = "F1:Print; Esc:Exit; \u25b2,\u25bc,PgUp,PgDn,Home,End:View text"


def completions_dir():
    """Where bash-completion looks under /usr, as its pkg-config file says."""
    result = subprocess.run(["pkg-config", "--variable=completionsdir", "bash-completion"],
                            capture_output=True, text=True)
    return result.stdout.strip() or "/usr/share/bash-completion/completions"


def section(page, title):
    """The text of a rendered man page's section, up to the next heading."""
    after = page.split("\n%s\n" % title, 1)[1]
    return re.split(r"\n[A-Z][A-Z ]+\n", after, 1)[0]


class Installed(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp(prefix="brevinor-install-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX, "--strip"], check=True,
                       env=dict(os.environ, DESTDIR=cls.stage), stdout=subprocess.DEVNULL)
        cls.root = cls.stage + PREFIX
        # The installed tree's programs first, and nothing of the build's.
        cls.env = dict(os.environ, PATH=cls.root + "/bin:/usr/bin:/bin")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def run_installed(self, *command):
        return subprocess.run(command, capture_output=True, text=True, env=self.env,
                              cwd=self.stage)

    def program(self, name):
        return os.path.join(self.root, "bin", name)

    def help_text(self, name):
        result = self.run_installed(self.program(name), "--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_the_programs_show_their_version_and_help(self):
        for name in ("brevinor", "brevinor-check"):
            with self.subTest(name):
                for option in ("--version", "-V"):
                    result = self.run_installed(self.program(name), option)
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (0, "%s %s\n" % (name, VERSION), ""))
                self.assertTrue(self.help_text(name).startswith("usage: %s [OPTION]... [DISK]"
                                                                % name))

    def test_the_sample_disk_opens_and_ends(self):
        disk = os.path.join(self.root, "share/brevinor/sample-disk")
        with Session(self.program("brevinor"), arguments=[disk]) as term:
            term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
            self.assertIn("Welcome to brevinor", term.row(2))
            term.send("Escape")
            term.wait_for(lambda t: "The brevinor guide" in "".join(t.text_rows()),
                          "the main menu")
            term.send("Escape")
            self.assertEqual(term.wait_exit().code, 0)

    def test_the_checker_finds_no_problems_on_the_sample_disk(self):
        disk = os.path.join(self.root, "share/brevinor/sample-disk")
        result = self.run_installed(self.program("brevinor-check"), disk)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, "", "no problems\n"))

    def test_the_man_pages_lint_clean_and_have_every_section(self):
        for page in MAN_PAGES:
            with self.subTest(page):
                path = os.path.join(self.root, "share/man", page)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(2), b"\x1f\x8b", "not compressed")
                lint = self.run_installed("mandoc", "-Tlint", "-Wwarning", path)
                self.assertEqual((lint.returncode, lint.stdout + lint.stderr), (0, ""))
                text = self.rendered(page)
                headings = [line for line in text.splitlines() if re.fullmatch(r"[A-Z][A-Z ]+", line)]
                self.assertEqual(headings, SECTIONS)
                self.assertIn("brevinor " + VERSION, text.splitlines()[-1])

    def rendered(self, page):
        result = self.run_installed("mandoc", "-Tascii", "-Owidth=78",
                                    os.path.join(self.root, "share/man", page))
        self.assertEqual(result.returncode, 0, result.stderr)
        return re.sub(".\b", "", result.stdout)

    def test_the_man_pages_tell_what_help_tells(self):
        for name in ("brevinor", "brevinor-check"):
            with self.subTest(name):
                page = self.rendered("man1/%s.1.gz" % name)
                help_text = self.help_text(name)
                options = set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", help_text.split(
                    "Options:")[1].split("\n\n")[0]))
                variables = set(re.findall(r"\b(?:BREVINOR_\w+|NO_COLOR)\b", help_text))
                statuses = re.findall(r"^  (\d+)\s", help_text.split("Exit status:")[1], re.M)
                self.assertTrue(options and statuses)
                for option in options:
                    self.assertRegex(page, r"(?<![\w-])%s(?![\w-])" % re.escape(option))
                for variable in variables:
                    self.assertIn(variable, section(page, "ENVIRONMENT"))
                for status in statuses:
                    self.assertRegex(section(page, "EXIT STATUS"), r"(?m)^ +%s\b" % status)

    def test_bash_completes_the_options_and_disks(self):
        installed = self.stage + completions_dir()
        folder = tempfile.mkdtemp(prefix="brevinor-complete-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.mkdir(os.path.join(folder, "sub"))
        for name in ("old.zip", "DISK1.IMG", "notes.txt"):
            open(os.path.join(folder, name), "w").close()
        cases = [
            (["brevinor", "--co"], ["--codepage", "--color", "--colour"]),
            (["brevinor", "--codepage", "85"], ["850", "852", "855", "857"]),
            (["brevinor", "--codepage", "=", "86"], ["860", "861", "862", "863", "865", "866",
                                                     "869"]),
            (["brevinor", ""], ["DISK1.IMG", "old.zip", "sub"]),
            (["brevinor", "--mono", "o"], ["old.zip"]),
            (["brevinor", "--", "-"], []),
            (["brevinor-check", "-"], ["--", "--help", "--version", "-V", "-h"]),
            (["brevinor-check", "s"], ["sub"]),
        ]
        for words, expected in cases:
            with self.subTest(" ".join(words)):
                function = "_brevinor_check" if words[0] == "brevinor-check" else "_brevinor"
                script = ('source /usr/share/bash-completion/bash_completion; source "$1"; '
                          'shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                          'COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; %s; '
                          'printf "%%s\\n" "${COMPREPLY[@]}"' % function)
                result = subprocess.run(["bash", "-c", script, "bash",
                                         os.path.join(installed, words[0])] + words,
                                        capture_output=True, text=True, cwd=folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(sorted(line for line in result.stdout.splitlines() if line),
                                 sorted(expected))


if __name__ == "__main__":
    BUILD, VERSION = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
