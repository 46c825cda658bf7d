"""The README's lines that pack the sample disk as a zip and as a floppy image,
run as a reader runs them, twice over (the second time over what the first
made): each packs the disk and the packed disk checks clean. brevinor itself
needs a terminal, so brevinor-check reads what the line hands to brevinor.

Run as: python3 test_readme_packing.py BREVINOR_CHECK SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = None
SOURCE = None


def packing_lines():
    """The README's indented command lines that pack disk/ and read the result."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    return [line.strip() for line in re.findall(r"(?m)^    (.*disk.*&& brevinor \S+)$", text)]


class ReadmePacking(unittest.TestCase):

    def test_the_packing_lines_run_again_and_again(self):
        lines = packing_lines()
        self.assertEqual([line.split()[-1] for line in lines], ["sample.zip", "sample.img"])
        for line in lines:
            with self.subTest(line):
                work = tempfile.mkdtemp(prefix="brevinor-readme-")
                self.addCleanup(shutil.rmtree, work, True)
                shutil.copytree(os.path.join(SOURCE, "disk"), os.path.join(work, "disk"))
                script = 'brevinor() { "$BREVINOR_CHECK" "$@"; }\n' + line
                for attempt in (1, 2):
                    result = subprocess.run(["sh", "-c", script], cwd=work, capture_output=True,
                                            text=True, timeout=60,
                                            env=dict(os.environ, BREVINOR_CHECK=CHECK))
                    self.assertEqual((attempt, result.returncode, result.stderr.splitlines()[-1:]),
                                     (attempt, 0, ["no problems"]), result.stderr)


if __name__ == "__main__":
    CHECK, SOURCE = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
