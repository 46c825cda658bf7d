"""brevinor as installed: `cmake --install` into a staging folder (DESTDIR),
then everything from that tree alone: the four programs' --version and --help,
the installed sample disk opened in a real terminal and checked by the installed
checker, every man page linted and telling what --help and the README tell,
the installed README and guide linking only to what is installed, and the bash
completion where bash-completion finds it. Then an install into a prefix of its
own, whose man page's example is run as it stands, and `make install` followed
by `make uninstall`, which leaves the tree as it was.

Run as: python3 test_install.py BUILD_DIR VERSION
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Session  # noqa: E402

BUILD = None
VERSION = None
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PREFIX = "/usr"
PROGRAMS = ["brevinor", "brevinor-check", "brevinor-shot", "brevinor-export"]
MAN_PAGES = ["man1/%s.1.gz" % name for name in PROGRAMS] + ["man5/brevinor-disk.5.gz"]
# Each program's section of the README, which holds its table of options.
README_SECTIONS = {"brevinor": "Using it", "brevinor-check": "Checking a disk",
                   "brevinor-shot": "Pictures of the screen",
                   "brevinor-export": "A disk as a web site"}
# An option as a page writes it: -o, --keys, --codepage=N, or -- alone.
OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][\w-]*(?:=[A-Z]+)?|--(?![\w=-]))")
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


def markdown_section(text, title):
    """A Markdown file's section under "## title", up to the next "## "."""
    after = text.split("\n## %s\n" % title, 1)[1]
    return after.split("\n## ", 1)[0]


def tags(lines, indent):
    """The options of the lines that begin with one, at most indent blanks in:
    the tag before the description (two blanks or more apart)."""
    found = set()
    for line in lines:
        stripped = line.lstrip(" ")
        if stripped.startswith("-") and len(line) - len(stripped) <= indent:
            found |= set(OPTION.findall(re.split(r"\s{2,}", stripped)[0]))
    return found


def help_options(help_text):
    return tags(help_text.split("Options:\n", 1)[1].split("\n\n", 1)[0].splitlines(), 6)


def man_options(page):
    return tags(section(page, "OPTIONS").splitlines(), 5)


def readme_options(readme, program):
    """The options of the table in the program's README section: its rows' first cells."""
    found = set()
    for line in markdown_section(readme, README_SECTIONS[program]).splitlines():
        if line.startswith("| `-"):
            for quoted in re.findall(r"`([^`]+)`", line.split("|")[1]):
                found |= set(OPTION.findall(quoted))
    return found


def exit_statuses(text, indent):
    return set(re.findall(r"(?m)^ {%d}(\d+)\b" % indent, text))


def relative_links(text):
    """A Markdown text's links to files of its own tree, in order: (whether it
    is a picture, its words, its target)."""
    return [(picture == "!", words, target) for picture, words, target
            in re.findall(r"(!?)\[([^\]]*)\]\(([^)\s]+)\)", text)
            if not target.startswith("#") and not re.match(r"[a-z]+:", target)]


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
        for name in PROGRAMS:
            with self.subTest(name):
                for option in ("--version", "-V"):
                    result = self.run_installed(self.program(name), option)
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (0, "%s %s\n" % (name, VERSION), ""))
                self.assertTrue(self.help_text(name).startswith("usage: %s [OPTION]... " % name))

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

    def test_the_program_for_a_web_browser_is_installed_for_the_export(self):
        # The files of the build's make web, as they are, and the installed
        # export's --program takes them from there.
        installed = os.path.join(self.root, "share/brevinor/program")
        built = os.path.realpath(os.path.join(BUILD, "web-program"))
        self.assertEqual(sorted(os.listdir(installed)), sorted(os.listdir(built)))
        for name in ("brevinor.js", "brevinor.wasm", "index.html", "brevinor-page.js"):
            with open(os.path.join(installed, name), "rb") as mine, \
                    open(os.path.join(built, name), "rb") as theirs:
                self.assertEqual(mine.read(), theirs.read(), name)
            self.assertEqual(os.stat(os.path.join(installed, name)).st_mode & 0o777, 0o644, name)
        site = os.path.join(self.stage, "site")
        result = subprocess.run(
            [self.program("brevinor-export"), os.path.join(self.root, "share/brevinor/sample-disk"),
             "-o", site, "--program"], capture_output=True, text=True, cwd=self.stage,
            env=dict(self.env, BREVINOR_PROGRAM=installed))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(os.path.join(site, "program.html")))
        with open(os.path.join(site, "program", "brevinor.wasm"), "rb") as copied, \
                open(os.path.join(installed, "brevinor.wasm"), "rb") as wasm:
            self.assertEqual(copied.read(), wasm.read())

    def test_the_checker_finds_no_problems_on_the_sample_disk(self):
        disk = os.path.join(self.root, "share/brevinor/sample-disk")
        result = self.run_installed(self.program("brevinor-check"), disk)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, "", "read in code page 437\nno problems\n"))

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

    def test_the_man_pages_and_the_readme_tell_what_help_tells(self):
        # The same options in each program's --help, its man page and its
        # README table (--colour and --codepage=N too), the same exit statuses
        # in --help and the man page, and the settings --help names in the
        # man page's ENVIRONMENT.
        with open(os.path.join(self.root, "share/doc/brevinor/README.md"), encoding="utf-8") as f:
            readme = f.read()
        for name in PROGRAMS:
            with self.subTest(name):
                page = self.rendered("man1/%s.1.gz" % name)
                help_text = self.help_text(name)
                options = help_options(help_text)
                self.assertIn("--help", options)
                self.assertEqual(man_options(page), options, "the man page's OPTIONS")
                self.assertEqual(readme_options(readme, name), options, "the README's table")
                statuses = exit_statuses(help_text.split("Exit status:\n")[1], 2)
                self.assertIn("0", statuses)
                self.assertEqual(exit_statuses(section(page, "EXIT STATUS"), 5), statuses)
                variables = set(re.findall(r"\b(?:BREVINOR_[A-Z0-9_]+|NO_COLOR)\b", help_text))
                for variable in variables:
                    self.assertIn(variable, section(page, "ENVIRONMENT"))

    def test_every_page_tells_the_same_settings(self):
        # brevinor's --help, brevinor(1), the README and the guide: the same
        # settings, each with its words that are easy to leave out.
        docs = os.path.join(self.root, "share/doc/brevinor")
        with open(os.path.join(docs, "README.md"), encoding="utf-8") as f:
            readme = markdown_section(f.read(), "Platform settings")
        with open(os.path.join(docs, "authoring.md"), encoding="utf-8") as f:
            guide = markdown_section(f.read(), "Platform settings")
        texts = {"--help": self.help_text("brevinor"),
                 "brevinor(1)": section(self.rendered("man1/brevinor.1.gz"), "ENVIRONMENT"),
                 "the README": readme, "the guide": guide}
        variables = {"BREVINOR_LPT1", "BREVINOR_LPT2", "BREVINOR_LPT3", "BREVINOR_DISPLAY",
                     "BREVINOR_CODEPAGE", "NO_COLOR"}
        words = ["color (or colour)", "lp -s", "iconv", "IBM"]
        code_pages = {"437", "737", "775", "850", "852", "855", "857", "860", "861", "862",
                      "863", "865", "866", "869"}
        for where, text in texts.items():
            with self.subTest(where):
                text = " ".join(text.replace("`", "").replace("'", "").split())
                self.assertEqual(set(re.findall(r"\bBREVINOR_[A-Z0-9]+\b|\bNO_COLOR\b", text)),
                                 variables)
                for word in words:
                    self.assertIn(word, text)
                self.assertEqual(set(re.findall(r"\b(?:[4-8]\d\d)\b", text)) & code_pages,
                                 code_pages)

    def test_the_man_pages_show_no_macro_as_text(self):
        # A macro on a text line of mdoc is printed as a word ("CP Ns Ar n").
        for page in MAN_PAGES:
            with self.subTest(page):
                text = self.rendered(page)
                self.assertIsNone(re.search(r"\b(?:Ns|Ar|Fl|Ev|Pa|Cm|Li|Xr|Nm|Ql|Pq|Dq)\b", text))

    def test_the_man_pages_see_all_the_others(self):
        names = [re.match(r"man\d/(.+)\.(\d)\.gz", page).groups() for page in MAN_PAGES]
        for page, (name, number) in zip(MAN_PAGES, names):
            with self.subTest(page):
                see_also = section(self.rendered(page), "SEE ALSO")
                others = {"%s(%s)" % other for other in names if other[0] != name}
                self.assertEqual(set(re.findall(r"[\w-]+\(\d\)", see_also)), others)

    def test_the_installed_docs_link_only_to_what_is_installed(self):
        # Every relative link of the installed README and guide leads to a file
        # or folder of this install; every picture of the source's is shown
        # installed too; a link to what only the source tree holds keeps its
        # words and says where they are.
        docs = os.path.join(self.root, "share/doc/brevinor")
        sources = {"README.md": "README.md", "authoring.md": "docs/authoring.md"}
        for name, source_name in sources.items():
            with self.subTest(name):
                with open(os.path.join(docs, name), encoding="utf-8") as f:
                    text = f.read()
                with open(os.path.join(SOURCE, source_name), encoding="utf-8") as f:
                    source = f.read()
                links = relative_links(text)
                self.assertTrue(links)
                for picture, words, link in links:
                    path = os.path.realpath(os.path.join(docs, link.split("#")[0]))
                    self.assertTrue(path.startswith(self.root + "/"), link)
                    self.assertTrue(os.path.isfile(path) if picture else os.path.exists(path),
                                    link)
                shown = [words for picture, words, _ in links if picture]
                self.assertEqual(shown, [words for picture, words, _ in relative_links(source)
                                         if picture])
                linked = {words for _, words, _ in links}
                for _, words, link in relative_links(source):
                    if words not in linked:
                        self.assertTrue(words + " in the source tree" in text, link)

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
            (["brevinor-check", "-"], ["--", "--codepage", "--help", "--list-disks", "--version",
                                        "-V", "-h"]),
            (["brevinor-check", "s"], ["sub"]),
            (["brevinor-shot", "--f"], ["--format"]),
            (["brevinor-shot", "--format", "s"], ["svg"]),
            (["brevinor-shot", "--no"], ["--no-cursor"]),
            (["brevinor-shot", "--codepage", "=", "85"], ["850", "852", "855", "857"]),
            (["brevinor-shot", "-o", "n"], ["notes.txt"]),
            (["brevinor-shot", "D"], ["DISK1.IMG"]),
            (["brevinor-export", "--f"], ["--force"]),
            (["brevinor-export", "-o", ""], ["sub"]),
            (["brevinor-export", "--codepage", "86"], ["860", "861", "862", "863", "865", "866",
                                                       "869"]),
            (["brevinor-export", "o"], ["old.zip"]),
        ]
        for words, expected in cases:
            with self.subTest(" ".join(words)):
                function = "_" + words[0].replace("-", "_")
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


def configured_prefix():
    """The prefix the build was configured with, as its cache holds it."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^CMAKE_INSTALL_PREFIX:PATH=(.*)$", f.read(), re.M).group(1)


def tree(top):
    """What a folder holds: each path under it with its kind and, for a file, its bytes."""
    found = {}
    for folder, folders, files in os.walk(top):
        for name in folders:
            found[os.path.relpath(os.path.join(folder, name), top)] = "folder"
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                found[os.path.relpath(os.path.join(folder, name), top)] = f.read()
    return found


def render(path):
    """A man page as text, wide enough that no example is broken into lines."""
    result = subprocess.run(["mandoc", "-Tascii", "-Owidth=200", path], capture_output=True,
                            text=True, check=True)
    return re.sub(".\b", "", result.stdout)


class InstalledUnderItsOwnPrefix(unittest.TestCase):
    """An install as a user makes it into a prefix of their own, such as
    `make install PREFIX=$HOME/.local`: no staging folder."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="brevinor-home-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def install(self):
        prefix = os.path.join(self.home, ".local")
        environment = {key: value for key, value in os.environ.items() if key != "DESTDIR"}
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                       env=environment, stdout=subprocess.DEVNULL)
        return prefix, environment

    def test_the_pages_name_the_paths_under_the_prefix(self):
        # Every path of the install that a man page or the installed README and
        # guide name is under this prefix, and there.
        prefix, _ = self.install()
        texts = {page: render(os.path.join(prefix, "share/man", page)) for page in MAN_PAGES}
        for name in ("README.md", "authoring.md"):
            with open(os.path.join(prefix, "share/doc/brevinor", name), encoding="utf-8") as f:
                texts[name] = f.read()
        for where, text in texts.items():
            with self.subTest(where):
                paths = re.findall(r"(/[\w./-]*/share/(?:brevinor|doc/brevinor)\b[\w./-]*)", text)
                self.assertTrue(paths)
                for path in paths:
                    self.assertTrue(path.startswith(prefix + "/share/"), path)
                    self.assertTrue(os.path.exists(path.rstrip(".")), path)
                self.assertNotIn("PREFIX/", text)

    def test_the_man_pages_examples_run_as_they_stand(self):
        prefix, environment = self.install()
        sample = os.path.join(prefix, "share/brevinor/sample-disk")
        environment["PATH"] = os.path.join(prefix, "bin") + ":/usr/bin:/bin"
        examples = []
        for name in PROGRAMS:
            page = render(os.path.join(prefix, "share/man/man1/%s.1.gz" % name))
            examples += re.findall(r"(?m)^ +\$ (%s .*%s.*)$" % (re.escape(name), re.escape(sample)),
                                   section(page, "EXAMPLES"))
        self.assertEqual([line.split()[0] for line in examples],
                         ["brevinor", "brevinor-shot", "brevinor-shot", "brevinor-export"])
        for line in examples:
            with self.subTest(line):
                words = shlex.split(line)
                program = shutil.which(words[0], path=environment["PATH"])
                self.assertEqual(program, os.path.join(prefix, "bin", words[0]))
                if words[0] == "brevinor":
                    with Session(program, arguments=words[1:]) as term:
                        term.wait_for(lambda t: t.row(25).startswith(KEY_HELP), "the opening text")
                        self.assertIn("Welcome to brevinor", term.row(2))
                        term.send("Escape")
                        term.send("Escape")
                        self.assertEqual(term.wait_exit().code, 0)
                    continue
                work = tempfile.mkdtemp(dir=self.home)
                result = subprocess.run(words, cwd=work, env=environment, capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                written = words[words.index("-o") + 1]
                self.assertTrue(os.path.exists(os.path.join(work, written)), written)

    def test_make_uninstall_leaves_what_was_there_before(self):
        # make install and make uninstall as the README gives them, staged;
        # the prefix already holds a program and a folder of the user's.
        prefix = configured_prefix()
        root = self.home + prefix
        os.makedirs(os.path.join(root, "bin"))
        with open(os.path.join(root, "bin", "mine"), "w") as f:
            f.write("the user's own\n")
        os.makedirs(os.path.join(root, "share/man/man1"))
        before = tree(self.home)
        make = ["make", "--no-print-directory", "-C", SOURCE, "BUILD=" + os.path.abspath(BUILD),
                "PREFIX=" + prefix, "DESTDIR=" + self.home, "JOBS=2"]
        # A make of its own: not the flags and jobserver of a make that runs the tests.
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DESTDIR")}
        for target in ("install", "uninstall"):
            result = subprocess.run(make + [target], capture_output=True, text=True, timeout=280,
                                    env=environment)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            if target == "install":
                installed = tree(self.home)
                for name in PROGRAMS:
                    self.assertIn(os.path.relpath(os.path.join(root, "bin", name), self.home),
                                  installed)
                self.assertGreater(len(installed), len(before) + 40)
        self.assertEqual(tree(self.home), before)

    def test_make_uninstall_takes_away_the_folders_it_made_and_its_manifest(self):
        # An empty prefix: every folder below it is the install's, share/man
        # among them, made above man1 and man5 and empty only once both are
        # gone. A folder the install made that the user put a hidden file in
        # stays, with the file.
        prefix = configured_prefix()
        root = self.home + prefix
        os.makedirs(root)
        before = tree(self.home)
        make = ["make", "--no-print-directory", "-C", SOURCE, "BUILD=" + os.path.abspath(BUILD),
                "PREFIX=" + prefix, "DESTDIR=" + self.home, "JOBS=2"]
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DESTDIR")}
        result = subprocess.run(make + ["install"], capture_output=True, text=True, timeout=280,
                                env=environment)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for folder in ("share/man/man1", "share/man/man5"):
            self.assertTrue(os.path.isdir(os.path.join(root, folder)), folder)
        sample_disk = os.path.join(root, "share/brevinor/sample-disk")
        hidden = os.path.join(sample_disk, ".notes")
        with open(hidden, "w") as f:
            f.write("the user's own\n")
        result = subprocess.run(make + ["uninstall"], capture_output=True, text=True, timeout=280,
                                env=environment)
        said = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, said)
        self.assertIn("Keeping " + sample_disk + ":", said)
        with open(hidden) as f:
            self.assertEqual(f.read(), "the user's own\n")
        kept = {os.path.relpath(path, self.home) for path in
                (hidden, sample_disk, os.path.dirname(sample_disk), os.path.join(root, "share"))}
        left = tree(self.home)
        self.assertEqual({path: what for path, what in left.items() if path not in kept}, before)
        self.assertFalse(os.path.exists(os.path.join(root, "share/man")), sorted(left))
        for name in ("installed-manifest.txt", "installed-root.txt"):
            self.assertFalse(os.path.exists(os.path.join(BUILD, name)), name)

    def test_make_uninstall_refuses_lines_outside_the_prefix(self):
        # A kept manifest with lines added that lead out of DESTDIR + PREFIX:
        # each is refused and named, and stays; the rest is removed.
        prefix = configured_prefix()
        root = self.home + prefix
        os.makedirs(root)
        elsewhere = tempfile.mkdtemp(prefix="brevinor-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        outside = {
            "beside the prefix in DESTDIR": os.path.join(self.home, "mine.txt"),
            "out of DESTDIR": os.path.join(elsewhere, "theirs.txt"),
            "a sibling whose name begins with the prefix's": root + "-old/kept.txt",
        }
        climbing = root + "/bin/../../../mine.txt"
        for path in outside.values():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("not the install's\n")
        before = tree(self.home)
        make = ["make", "--no-print-directory", "-C", SOURCE, "BUILD=" + os.path.abspath(BUILD),
                "PREFIX=" + prefix, "DESTDIR=" + self.home, "JOBS=2"]
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DESTDIR")}
        result = subprocess.run(make + ["install"], capture_output=True, text=True, timeout=280,
                                env=environment)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(BUILD, "installed-manifest.txt"), "a") as f:
            for path in list(outside.values()) + [climbing]:
                f.write(path + "\n")
        result = subprocess.run(make + ["uninstall"], capture_output=True, text=True, timeout=280,
                                env=environment)
        said = result.stdout + result.stderr
        self.assertNotEqual(result.returncode, 0, said)
        for what, path in list(outside.items()) + [("climbing out with ..", climbing)]:
            with self.subTest(what):
                self.assertIn("Refusing " + path + ":", said)
        # Everything the install put there is gone; what was there stays.
        self.assertEqual(tree(self.home), before)
        self.assertTrue(os.path.exists(outside["out of DESTDIR"]))
        self.assertTrue(os.path.exists(os.path.join(BUILD, "installed-manifest.txt")))


if __name__ == "__main__":
    BUILD, VERSION = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
