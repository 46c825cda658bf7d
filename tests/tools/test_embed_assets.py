"""scripts/embed_assets.py, compiled: every constant holds its file's bytes
exactly. Files that would break a careless literal (a raw string's end, quotes
and backslashes, "??" runs, octal-looking digits after a control byte, NUL,
every byte from 0 to 255, no newline at the end, nothing at all), and the
pages' own assets under the names src/web/embedded_assets.h declares.

Run as: python3 test_embed_assets.py SOURCE_DIR CXX
"""
import os
import re
import runpy
import subprocess
import sys
import tempfile
import unittest

SOURCE = None
COMPILER = None

HOSTILE = {
    "raw-end.js": b'var a = ")"; var b = R"(x)"; var c = ")\\"";\n',
    "quotes.css": b"a::after { content: \"\\\"\\\\\"; }\r\n'\\''\n",
    "trigraphs.js": b"// ??= ??/ ??' ??( ???! ??\n",
    "digits.bin": b"\x01" b"23\x7f" b"456\x00" b"789\n\x1b[0m",
    "all-bytes.bin": bytes(range(256)) * 2,
    "no-newline.css": b"a { color: red; }",
    "empty.txt": b"",
    "utf8.txt": "é ─ ▓ ☺\n".encode("utf-8"),
}


def constant_name(path):
    """The script's own name for a file's constant."""
    return runpy.run_path(os.path.join(SOURCE, "scripts", "embed_assets.py"))["constant_name"](path)


def embed_and_print(folder, files, names):
    """Runs the script over files, compiles its source with a program that
    writes each constant to NAME.out, and returns what the program wrote."""
    generated = os.path.join(folder, "assets.cpp")
    script = os.path.join(SOURCE, "scripts", "embed_assets.py")
    run = subprocess.run([sys.executable, script, generated, *files],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(run.stderr)
    writes = "".join(
        f'    Write("{name}", exporter::assets::{name});\n' for name in names)
    main = os.path.join(folder, "main.cpp")
    with open(main, "w") as stream:
        stream.write(
            '#include <cstdio>\n#include <string>\n#include "web/embedded_assets.h"\n'
            "static void Write(const std::string& name, std::string_view bytes) {\n"
            '    std::FILE* file = std::fopen((name + ".out").c_str(), "wb");\n'
            "    std::fwrite(bytes.data(), 1, bytes.size(), file);\n"
            "    std::fclose(file);\n}\n"
            "int main() {\n" + writes + "}\n")
    program = os.path.join(folder, "embedded")
    build = subprocess.run([COMPILER, "-std=c++20", "-Wall", "-Wextra", "-Werror", "-I",
                            os.path.join(folder, "include"), "-I", os.path.join(SOURCE, "src"),
                            generated, main, "-o", program], capture_output=True, text=True)
    if build.returncode != 0:
        raise AssertionError(build.stdout + build.stderr)
    subprocess.run([program], cwd=folder, check=True)
    written = {}
    for name in names:
        with open(os.path.join(folder, name + ".out"), "rb") as stream:
            written[name] = stream.read()
    return written


class EmbedAssets(unittest.TestCase):

    def test_hostile_files_come_back_byte_for_byte(self):
        with tempfile.TemporaryDirectory() as folder:
            files, names, declarations = [], {}, ""
            for file_name, data in HOSTILE.items():
                path = os.path.join(folder, file_name)
                with open(path, "wb") as stream:
                    stream.write(data)
                files.append(path)
                name = constant_name(file_name)
                names[name] = data
                declarations += f"extern const std::string_view {name};\n"
            # A header of these names in place of the pages' own.
            os.makedirs(os.path.join(folder, "include", "web"))
            with open(os.path.join(folder, "include", "web", "embedded_assets.h"), "w") as stream:
                stream.write("#pragma once\n#include <string_view>\nnamespace exporter::assets {\n" +
                             declarations + "}\n")
            written = embed_and_print(folder, files, list(names))
            for name, data in names.items():
                self.assertEqual(written[name], data, name)

    def test_the_pages_assets_under_the_headers_names(self):
        assets = os.path.join(SOURCE, "src", "web", "assets")
        with open(os.path.join(SOURCE, "src", "web", "embedded_assets.h")) as stream:
            names = re.findall(r"extern const std::string_view (k\w+);", stream.read())
        files = {constant_name(f): os.path.join(assets, f) for f in os.listdir(assets)}
        self.assertEqual(sorted(files), sorted(names))
        with tempfile.TemporaryDirectory() as folder:
            written = embed_and_print(folder, list(files.values()), list(files))
        for name, path in files.items():
            with open(path, "rb") as stream:
                self.assertEqual(written[name], stream.read(), path)

    def test_two_files_of_one_name_are_refused(self):
        script = os.path.join(SOURCE, "scripts", "embed_assets.py")
        with tempfile.TemporaryDirectory() as folder:
            files = []
            for name in ("a-b.css", "a.b.css"):
                files.append(os.path.join(folder, name))
                open(files[-1], "w").close()
            out = os.path.join(folder, "out.cpp")
            run = subprocess.run([sys.executable, script, out, *files],
                                 capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("the same C++ name", run.stderr)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    COMPILER = sys.argv.pop(2)
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
