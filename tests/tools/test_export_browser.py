#!/usr/bin/env python3
"""brevinor-export's pages in a browser: Debian's chromium, headless, driven through
the DevTools protocol over --remote-debugging-pipe, on file:// pages of the sample
disk's site exported into a temporary folder. The pages load without console errors,
the menu page shows each cell's background as brevinor-shot's picture of the same
screen does, and Down, Enter and Esc move between the pages as in the program.

    test_export_browser.py BREVINOR_EXPORT BREVINOR_SHOT SOURCE_DIR
"""
import base64
import collections
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_png  # noqa: E402

EXPORT, SHOT, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
DISK = os.path.join(SOURCE, "disk")
CHROMIUM = "/usr/bin/chromium"
WAIT = 30  # seconds any one answer or event may take before the test fails
MAIN_MENU = "menu-brevinor.mnu.html"
# 776 / 48.5 = 16 px of font, rows of 1.25 em = 20 px: 25 rows in 500 px.
VIEW_WIDTH, VIEW_HEIGHT = 776, 540


def clean_environment():
    return {k: v for k, v in os.environ.items() if not k.startswith("BREVINOR_")}


def high_fd(fd):
    """A copy of fd numbered 10 or above, so that moving it to 3 or 4 clobbers nothing."""
    copy = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return copy


class Browser:
    """chromium with the DevTools protocol on its fds 3 (commands in) and 4 (answers
    out), each message JSON ended by a NUL byte; one page target, attached flat."""

    def __init__(self, profile):
        to_browser_read, to_browser_write = map(high_fd, os.pipe())
        from_browser_read, from_browser_write = map(high_fd, os.pipe())

        def child_fds():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        flags = ["--headless", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}", "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        # close_fds=False: fds 3 and 4 are made in preexec_fn, after which Popen would
        # close them; every other fd of this process is close-on-exec.
        self.process = subprocess.Popen([CHROMIUM, *flags, "about:blank"],
                                        preexec_fn=child_fds, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.out, self.inp = to_browser_write, from_browser_read
        self.buffer, self.events, self.next_id, self.session = b"", [], 0, None
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]

    def close(self):
        # The browser leads a session of its own: its group is it and its helpers.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait(timeout=WAIT)
        for fd in (self.out, self.inp):
            os.close(fd)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer in time")
            ready, _, _ = select.select([self.inp], [], [], left)
            if ready:
                data = os.read(self.inp, 1 << 20)
                if not data:
                    raise EOFError("the browser closed its DevTools pipe")
                self.buffer += data
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session:
            message["sessionId"] = self.session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.out, data):]
        deadline = time.monotonic() + WAIT
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_for(self, method, test=lambda params: True):
        """The first event of that method (kept or coming) that passes test."""
        deadline = time.monotonic() + WAIT
        while True:
            for at, event in enumerate(self.events):
                if event["method"] == method and test(event.get("params", {})):
                    del self.events[at]
                    return event["params"]
            answer = self._read_message(deadline)
            if "method" in answer:
                self.events.append(answer)

    def errors(self):
        """The console errors and uncaught exceptions among the events kept so far."""
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                found.append(("console.error", [a.get("value", a.get("description"))
                                                for a in params.get("args", [])]))
            elif method == "Runtime.exceptionThrown":
                found.append(("exception", params["exceptionDetails"].get("text"),
                              params["exceptionDetails"].get("exception", {}).get("description")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(("log", params["entry"].get("text"), params["entry"].get("url")))
        return found

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)
        self.wait_for("Page.loadEventFired")

    def key(self, key, code, virtual, text=None):
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": virtual, "nativeVirtualKeyCode": virtual}
        if text:
            down["text"] = down["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=virtual, nativeVirtualKeyCode=virtual)


def url_of(site, name):
    return "file://" + urllib.parse.quote(os.path.join(site, name))


def most_common(rows, left, top, right, bottom):
    counts = collections.Counter(rows[y][x] for y in range(top, bottom)
                                 for x in range(left, right))
    return counts.most_common(1)[0][0]


def shot_background(rows, left, top, width, height):
    """The colour that fills most of one of brevinor-shot's cells: that of three or
    four of its corners, which letters and box lines (through a cell's middle) leave
    bare, so the background; a shade covers them with its foreground. Else the most
    common colour of the cell."""
    corners = collections.Counter(rows[y][x] for y in (top, top + height - 1)
                                  for x in (left, left + width - 1))
    colour, count = corners.most_common(1)[0]
    return colour if count >= 3 else most_common(rows, left, top, left + width, top + height)


class InChromium(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.site = os.path.join(cls.work, "site")
        run = subprocess.run([EXPORT, DISK, "-o", cls.site], capture_output=True,
                             env=clean_environment(), timeout=300)
        assert run.returncode == 0, run.stderr.decode()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def setUp(self):
        self.assertTrue(os.access(CHROMIUM, os.X_OK),
                        f"{CHROMIUM} is missing: scripts/setup.sh installs Debian's chromium")
        self.profile = tempfile.mkdtemp()
        self.browser = Browser(self.profile)
        for domain in ("Page", "Runtime", "Log"):
            self.browser.call(f"{domain}.enable")

    def tearDown(self):
        self.browser.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def location(self):
        return self.browser.evaluate("window.location.href")

    def test_pages_load_without_console_errors(self):
        # The index, the main menu and a text page, each as it loads on its own.
        for name in ("index.html", MAIN_MENU, "text-welcome.txt.html"):
            with self.subTest(page=name):
                self.browser.events.clear()
                self.browser.navigate(url_of(self.site, name))
                # A round trip after the load, so what the page logged has come in.
                self.assertEqual(self.location(), url_of(self.site, name))
                self.assertEqual(self.browser.errors(), [])
                self.assertTrue(self.browser.evaluate("document.title"))

    def test_down_enter_opens_the_second_entry_and_esc_comes_back(self):
        self.browser.navigate(url_of(self.site, MAIN_MENU))
        entries = self.browser.evaluate(
            "Array.prototype.map.call(document.querySelectorAll('.brevinor-entry'),"
            " function (a) { return a.getAttribute('href'); })")
        self.assertGreater(len(entries), 2)
        second = entries[1]
        # Down is what opens the second entry rather than the first.
        self.assertNotEqual(second, entries[0])
        self.assertTrue(second and os.path.isfile(os.path.join(self.site, second)), second)
        self.browser.key("ArrowDown", "ArrowDown", 40)
        self.browser.key("Enter", "Enter", 13, "\r")
        self.browser.wait_for("Page.loadEventFired")
        self.assertEqual(self.location(), url_of(self.site, second))
        self.browser.key("Escape", "Escape", 27)
        self.browser.wait_for("Page.loadEventFired")
        # The menu keeps its selection in its address.
        self.assertEqual(self.location().split("#")[0], url_of(self.site, MAIN_MENU))
        self.assertEqual(self.browser.errors(), [])

    def test_menu_page_backgrounds_are_those_of_brevinor_shot(self):
        picture = os.path.join(self.profile, "shot.png")
        shot = subprocess.run([SHOT, DISK, "--keys", "Esc", "-o", picture],
                              capture_output=True, env=clean_environment(), timeout=300)
        self.assertEqual(shot.returncode, 0, shot.stderr)
        shot_width, shot_height, shot_rows = read_png(picture)
        self.assertEqual((shot_width % 80, shot_height % 25), (0, 0))
        shot_cell = (shot_width // 80, shot_height // 25)

        self.browser.call("Emulation.setDeviceMetricsOverride", width=VIEW_WIDTH,
                          height=VIEW_HEIGHT, deviceScaleFactor=1, mobile=False)
        self.browser.navigate(url_of(self.site, MAIN_MENU))
        box = self.browser.evaluate(
            "(function () { var r = document.querySelector('.brevinor-screen')"
            ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }())")
        left, top, width, height = box
        self.assertAlmostEqual(height, 25 * 20, delta=0.5)
        screenshot = self.browser.call("Page.captureScreenshot", format="png")
        shown = os.path.join(self.profile, "page.png")
        with open(shown, "wb") as file:
            file.write(base64.b64decode(screenshot["data"]))
        _, _, page_rows = read_png(shown)
        cell_width, cell_height = width / 80, height / 25

        # No cell is left out: the menu page shows no cursor, and no text is selected
        # or focused before a key. In a cell of a shade (the box's shadow, ▓) both
        # pictures are mostly the shade's foreground, and that is what is compared
        # there: the page's antialiased dither leaves no sure pixel of the background.
        different, colours = [], set()
        for row in range(25):
            for column in range(80):
                sx, sy = column * shot_cell[0], row * shot_cell[1]
                expected = shot_background(shot_rows, sx, sy, *shot_cell)
                # The cell inside its edges, where a neighbour's antialiasing does not reach.
                x0 = int(left + column * cell_width + 0.999) + 1
                x1 = int(left + (column + 1) * cell_width) - 1
                y0 = int(top + row * cell_height + 0.999) + 1
                y1 = int(top + (row + 1) * cell_height) - 1
                got = most_common(page_rows, x0, y0, x1, y1)
                colours.add(expected)
                if got != expected:
                    different.append((row, column, expected, got))
        self.assertEqual(different, [])
        # The screen's blue, the box's grey, the selection's red and the shadow.
        self.assertGreaterEqual(len(colours), 4)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
