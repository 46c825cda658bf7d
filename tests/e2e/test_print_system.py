"""Printing on a port that is not set up, through a real print system: a CUPS
scheduler of the test's own (its own configuration and spool, a Unix socket
for the clients) with a raw queue as its default printer, whose device is a
socket on this machine's loopback where the test reads what arrives. The real
program in tmux prints its text with F1, and the text arrives as the viewer
stores it, line ends and form feed included.

Run as: python3 test_print_system.py path/to/brevinor
"""

import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session  # noqa: E402
import harness  # noqa: E402

PROGRAM = None

TEXT_LINES = ["Printed through the print system, line %d" % n for n in range(1, 31)]
DISK = {
    "brevinor.mnu": 'HEADLINE "Main menu"\r\nSELECTION "Leave"\r\n',
    "brevinor.lpt": 'HEADLINE "Print on"\r\nSELECTION "LPT1, form feed"\r\nPOSITION 30 6\r\n',
    "!brevnor.1st": "".join(line + "\r\n" for line in TEXT_LINES),
}
PRINTED = DISK["!brevnor.1st"].encode("cp437") + b"\x0c"

CUPSD_CONF = """Listen {folder}/cups.sock
LogLevel info
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
"""
CUPS_FILES_CONF = """ServerRoot {folder}
RequestRoot {folder}/spool
CacheDir {folder}/cache
StateDir {folder}/state
TempDir {folder}/spool
ErrorLog {folder}/log/error_log
AccessLog {folder}/log/access_log
PageLog {folder}/log/page_log
User lp
Group lp
"""


class Printer:
    """The far end of the queue's socket device: takes one job's bytes."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(harness.DEFAULT_TIMEOUT)
        self.port = self.listener.getsockname()[1]
        self.received = None
        self.thread = threading.Thread(target=self._take, daemon=True)
        self.thread.start()

    def _take(self):
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        data = b""
        with connection:
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                data += chunk
        self.received = data

    def close(self):
        self.listener.close()


class PrintSystem(unittest.TestCase):

    def setUp(self):
        tools = [shutil.which(tool, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
                 for tool in ("cupsd", "lpadmin", "lp", "lpstat")]
        if not all(tools):
            self.skipTest("CUPS is not installed (scripts/setup.sh installs it)")
        if os.geteuid() != 0:
            self.skipTest("a scheduler of the test's own runs its jobs as the user lp: needs root")
        self.cupsd, self.lpadmin = tools[0], tools[1]
        self.folder = tempfile.mkdtemp(prefix="brevinor-cups-")
        os.chmod(self.folder, 0o755)
        lp = pwd.getpwnam("lp")
        for name in ("spool", "cache", "state", "log"):
            path = os.path.join(self.folder, name)
            os.mkdir(path)
            os.chown(path, lp.pw_uid, lp.pw_gid)
        with open(os.path.join(self.folder, "cupsd.conf"), "w") as f:
            f.write(CUPSD_CONF.format(folder=self.folder))
        with open(os.path.join(self.folder, "cups-files.conf"), "w") as f:
            f.write(CUPS_FILES_CONF.format(folder=self.folder))
        self.server = os.path.join(self.folder, "cups.sock")
        self.scheduler = subprocess.Popen(
            [self.cupsd, "-f", "-c", os.path.join(self.folder, "cupsd.conf"),
             "-s", os.path.join(self.folder, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.printer = Printer()
        deadline = time.monotonic() + harness.DEFAULT_TIMEOUT
        while not os.path.exists(self.server):
            if time.monotonic() > deadline or self.scheduler.poll() is not None:
                self.fail("the scheduler did not start")
            time.sleep(harness.POLL)
        env = dict(os.environ, CUPS_SERVER=self.server)
        for arguments in (["-p", "brevinor-test", "-E", "-v",
                           "socket://127.0.0.1:%d" % self.printer.port],
                          ["-d", "brevinor-test"]):
            subprocess.run([self.lpadmin] + arguments, env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def tearDown(self):
        self.printer.close()
        self.scheduler.terminate()
        try:
            self.scheduler.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.scheduler.kill()
            self.scheduler.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_an_unset_port_prints_on_the_default_printer(self):
        with Session(PROGRAM, files=DISK, env={"CUPS_SERVER": self.server}) as term:
            term.wait_for(lambda t: t.row(1).startswith(TEXT_LINES[0]), "the opening text")
            term.send("F1")
            term.wait_for(lambda t: "Print on" in t.row(7), "the printer menu")
            term.send("Enter")
            self.printer.thread.join(harness.DEFAULT_TIMEOUT)
            self.assertEqual(self.printer.received, PRINTED)
            term.wait_for(lambda t: "Print on" not in t.row(7), "the viewer again")
            self.assertTrue(term.running())
            term.send("Escape")
            term.wait_for(lambda t: "Main menu" in "\n".join(t.text_rows()), "the main menu")
            term.send("Escape")
            self.assertEqual(term.wait_exit().code, 0)


if __name__ == "__main__":
    PROGRAM = harness.program_from_arguments()
    unittest.main()
