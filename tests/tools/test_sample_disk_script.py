"""The sample disk is what scripts/make_sample_disk.py writes: a change made to
one of them by hand, and not to the other, fails here.

Run as: python3 test_sample_disk_script.py SOURCE_DIR
"""
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = None


class SampleDiskScript(unittest.TestCase):

    def test_the_disk_is_what_the_script_writes(self):
        with tempfile.TemporaryDirectory() as out:
            script = os.path.join(SOURCE, "scripts", "make_sample_disk.py")
            result = subprocess.run([sys.executable, script, out], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            disk = os.path.join(SOURCE, "disk")
            written, kept = sorted(os.listdir(out)), sorted(os.listdir(disk))
            self.assertEqual(written, kept)
            _, differ, errors = filecmp.cmpfiles(out, disk, written, shallow=False)
            self.assertEqual(differ + errors, [])


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
