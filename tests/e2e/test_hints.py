"""Where a reader is stuck, the real program in tmux keeps its report and exit
status and adds one line on standard error, once the terminal is back, that
says how to go on: a folder that holds no disk, a printer port that is not
set, a printer command that fails (its exit status and the last lines it
wrote on its standard error, escaped); and no hint of the setting for a port
that is set, or that has a printer device, which prints before a print system.

Run as: python3 test_hints.py path/to/brevinor
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402

PROGRAM = None
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

MAIN_MENU = 'HEADLINE "Main menu"\r\nSELECTION "Leave"\r\n'
PRINTER_MENU = 'HEADLINE "Print on"\r\nSELECTION "LPT1, form feed"\r\nPOSITION 30 6\r\n'
OPENING_TEXT = "The opening text\r\n"
DISK = {"brevinor.mnu": MAIN_MENU, "brevinor.lpt": PRINTER_MENU, "!brevnor.1st": OPENING_TEXT}
# Runs its arguments where /dev/lp0 is the disk folder's file lp0: in a mount
# namespace of their own, a /dev of its own that holds what /dev holds, and lp0.
WITH_LP0 = r"""set -e
disk=$PWD
exec unshare -m sh -e -c '
host=$(mktemp -d)
mount --rbind /dev "$host"
mount -t tmpfs brevinor-dev /dev
for entry in "$host"/* "$host"/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  name=/dev/${entry##*/}
  if [ -L "$entry" ]; then cp -P "$entry" "$name"
  elif [ -d "$entry" ]; then mkdir "$name"; mount --rbind "$entry" "$name"
  else touch "$name"; mount --bind "$entry" "$name"; fi
done
ln -s "$0/lp0" /dev/lp0
exec "$@"' "$disk" "$@"
"""
REPORT = re.compile(r"^Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.$")


class Hints(harness.TerminalAssertions, unittest.TestCase):

    def ended(self, term, code):
        """The lines after the report, which the program ended with, joined
        as the terminal wrapped them."""
        status = term.wait_exit()
        self.assertEqual(status.code, code, term.dump())
        self.assertTerminalGivenBack(term, status)
        rows = term.text_rows()
        reports = [n for n, row in enumerate(rows) if REPORT.match(row.rstrip())]
        self.assertEqual(len(reports), 1, term.dump())
        self.assertEqual(REPORT.match(rows[reports[0]].rstrip()).group(1), "%03d" % code)
        return "".join(rows[reports[0] + 1:])

    def print_from_opening_text(self, term):
        term.wait_for(lambda t: t.row(1).startswith("The opening text"), "the opening text")
        term.send("F1")
        term.wait_for(lambda t: "Print on" in "\n".join(t.text_rows()), "the printer menu")
        term.send("Enter")

    def no_disk_hint(self, program):
        """What the program says after its report in a folder that holds no disk."""
        with Session(program, files={"README.TXT": "not a disk\r\n"}) as term:
            after = self.ended(term, 2)
        self.assertTrue(after.startswith("brevinor: !brevnor.1st: file not found "), after)
        self.assertIn("brevinor: the current folder holds no disk: neither !brevnor.1st nor "
                      "brevinor.mnu; name a disk's folder, archive or image", after)
        return after

    def test_a_folder_that_holds_no_disk_says_so_and_names_the_sample_disk(self):
        # Run from its build, the program names a sample disk that is there: the
        # installed one where this build's prefix holds it, else the source tree's.
        after = self.no_disk_hint(PROGRAM)
        named = re.search(r"as in: brevinor (/\S+) \(the sample disk\)", after)
        self.assertTrue(named, after)
        self.assertTrue(os.path.isfile(os.path.join(named.group(1), "brevinor.mnu")), after)
        if not named.group(1).endswith("/share/brevinor/sample-disk"):
            self.assertEqual(named.group(1), os.path.realpath(os.path.join(SOURCE, "disk")))

    def test_a_program_away_from_its_build_names_no_disk_that_is_not_there(self):
        # A copy of the program beside no build and no install of the sample
        # disk names no path for it, and says where one comes from.
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "brevinor")
            shutil.copy(PROGRAM, program)
            after = self.no_disk_hint(program)
        named = re.search(r"as in: brevinor (/\S+/share/brevinor/sample-disk) ", after)
        if named and os.path.isdir(named.group(1)):
            self.skipTest("this machine has the sample disk installed")
        self.assertIn("name a disk's folder, archive or image (the sample disk is the folder "
                      "disk/ of brevinor's source, and `make install` installs it)", after)
        self.assertNotIn("as in:", after)

    def test_a_disk_without_its_opening_text_gets_no_such_line(self):
        with Session(PROGRAM, files={"brevinor.mnu": MAIN_MENU}) as term:
            after = self.ended(term, 2)
        self.assertEqual(after.strip(), "brevinor: !brevnor.1st: file not found")

    def test_a_port_not_set_says_how_to_set_it(self):
        if os.path.exists("/dev/lp0"):
            self.skipTest("this machine has /dev/lp0")
        # No print system to fall back on: lpstat asks a scheduler that is not there.
        env = {"CUPS_SERVER": "/nonexistent/cups.sock"}
        with Session(PROGRAM, files=DISK, env=env) as term:
            self.print_from_opening_text(term)
            after = self.ended(term, 152)
        self.assertIn("brevinor: LPT1 (not set: no /dev/lp0, and no default printer of a print "
                      "system to print on through lp): device not ready", after)
        self.assertIn("brevinor: to print on LPT1, set BREVINOR_LPT1 to a file, a device or "
                      "|command, as brevinor(1) says: BREVINOR_LPT1=printed.txt, "
                      "BREVINOR_LPT1=/dev/usb/lp0 or BREVINOR_LPT1='|lp -d PRINTER'", after)

    def test_a_printer_file_in_a_missing_folder_says_the_folder_is_missing(self):
        with Session(PROGRAM, files=DISK, env={"BREVINOR_LPT1": "missing/printed.txt"}) as term:
            self.print_from_opening_text(term)
            after = self.ended(term, 152)
            self.assertFalse(os.path.exists(os.path.join(term.disk, "missing")))
        self.assertIn("brevinor: LPT1 (BREVINOR_LPT1=missing/printed.txt): device not ready; the "
                      "folder missing does not exist", after)
        # The port is set: the setting's hint is for a port with nowhere to print.
        self.assertNotIn("to print on LPT1, set", after)

    def test_a_printer_device_prints_before_the_print_system(self):
        # /dev/lp0 there (in a mount namespace of the program's own, a link to
        # a file of the disk's folder), and a print system with a default
        # printer on PATH: the text goes to the device, and no hint comes.
        if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("no mount namespace of its own for a /dev/lp0 here")
        tools = tempfile.mkdtemp(prefix="brevinor-print-system-")
        self.addCleanup(shutil.rmtree, tools, True)
        spool = os.path.join(tools, "spooled")
        for name, script in (("lpstat", "echo 'system default destination: desk'\n"),
                             ("lp", "cat > '%s'\n" % spool),
                             ("with-lp0", WITH_LP0)):
            with open(os.path.join(tools, name), "w") as f:
                f.write("#!/bin/sh\n" + script)
            os.chmod(os.path.join(tools, name), 0o755)
        files = dict(DISK, **{"lp0": b""})
        env = {"PATH": tools + ":" + os.environ["PATH"]}
        with Session(os.path.join(tools, "with-lp0"), files=files, env=env,
                     arguments=[os.path.abspath(PROGRAM)]) as term:
            self.print_from_opening_text(term)
            term.wait_for(lambda t: "Print on" not in "\n".join(t.text_rows()), "the text again")
            term.send("Escape")
            term.wait_for(lambda t: "Main menu" in "\n".join(t.text_rows()), "the main menu")
            term.send("Escape")
            status = term.wait_exit()
            self.assertEqual(status.code, 0, term.dump())
            with open(os.path.join(term.disk, "lp0"), "rb") as f:
                self.assertEqual(f.read(), OPENING_TEXT.encode() + b"\x0c")
            self.assertNotIn("to print on LPT1", "".join(term.text_rows()))
        self.assertFalse(os.path.exists(spool), "printed through the print system")

    def test_a_failing_printer_command_names_its_status_and_its_last_words(self):
        command = ("|cat >/dev/null; seq 1 50 >&2; "
                   "printf 'lpr: \\033]2;OWNED\\007The printer or class does not exist.\\n' >&2; "
                   "exit 1")
        with Session(PROGRAM, files=DISK, env={"BREVINOR_LPT1": command}) as term:
            title = term.pane("pane_title")
            self.print_from_opening_text(term)
            after = self.ended(term, 160)
            self.assertEqual(term.pane("pane_title"), title, "the command's words retitled it")
        self.assertIn("brevinor: LPT1 (BREVINOR_LPT1=" + command + "): device write fault; the "
                      "command ended with exit status 1; the last lines it wrote on its standard "
                      "error: 49 / 50 / lpr: \\x1B]2;OWNED\\x07The printer or class does not "
                      "exist.", after)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main()
