"""Marks a test run and, at its end, checks that it left no process behind.

    leftovers.py mark FILE   writes a fresh mark for this run into FILE
    leftovers.py check FILE  fails, naming them, if processes of the run marked
                             in FILE are still alive, and ends them

ctest runs "mark" before the tests that start terminals and "check" after
them (a fixture); the harness puts the mark in the environment of every
process it starts, so only this run's processes count, never those of another
run on the same machine.
"""

import os
import signal
import sys
import time
import uuid

RUN_MARK = "BREVINOR_E2E_RUN"
PATIENCE = 10.0  # seconds for the last test's processes to finish ending


def marked(mark):
    """{pid: command line} of the live processes that carry the mark."""
    wanted = ("%s=%s" % (RUN_MARK, mark)).encode()
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                environment = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % name, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # gone, or not ours to read
        if wanted in environment:
            found[int(name)] = command
    return found


def main(arguments):
    if len(arguments) != 2 or arguments[0] not in ("mark", "check"):
        sys.exit("usage: leftovers.py mark|check FILE")
    action, path = arguments
    if action == "mark":
        with open(path, "w") as f:
            f.write("%d-%s\n" % (os.getpid(), uuid.uuid4().hex))
        return 0
    with open(path) as f:
        mark = f.read().strip()
    deadline = time.monotonic() + PATIENCE
    while True:
        left = marked(mark)
        if not left or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if left:
        print("the test run left %d process(es) behind:" % len(left))
        for pid, command in sorted(left.items()):
            print("  %d %s" % (pid, command))
        return 1
    print("no process of the test run is left")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
