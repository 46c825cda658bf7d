#!/usr/bin/env python3
"""Turns the web pages' script and style files (src/web/assets) into a C++ source
for brevinor-export: for each file a std::string_view constant in exporter::assets
that holds its bytes exactly, named after the file ("brevinor-search.js" is
kBrevinorSearchJs), as src/web/embedded_assets.h declares them.

    embed_assets.py OUT.cpp FILE...

The bytes go in as escaped string literals, never raw ones, so no text of a file
can end its literal early; the length is counted, so a NUL byte is kept too.
"""
import os
import re
import sys

# Bytes written as an escape other than the octal one.
ESCAPES = {ord("\\"): "\\\\", ord('"'): '\\"', ord("\t"): "\\t", ord("\n"): "\\n"}


def constant_name(path):
    """kBrevinorSearchJs for .../brevinor-search.js."""
    words = [w for w in re.split(r"[^A-Za-z0-9]+", os.path.basename(path)) if w]
    if not words or words[0][0].isdigit():
        sys.exit(f"{path}: the file's name makes no C++ name")
    return "k" + "".join(w[0].upper() + w[1:] for w in words)


def literal_lines(data):
    """The bytes as string literals, one a line of the file, each line's newline
    ending its literal."""
    lines, current = [], []
    previous = None
    for byte in data:
        if byte in ESCAPES:
            current.append(ESCAPES[byte])
        elif byte == ord("?") and previous == ord("?"):
            current.append("\\?")  # no trigraph, nor the compiler's warning of one
        elif 0x20 <= byte < 0x7F:
            current.append(chr(byte))
        else:
            # Always three digits, so the character after it stays itself.
            current.append(f"\\{byte:03o}")
        previous = byte
        if byte == ord("\n"):
            lines.append('"' + "".join(current) + '"')
            current = []
    if current or not lines:
        lines.append('"' + "".join(current) + '"')
    return lines


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: embed_assets.py OUT.cpp FILE...")
    target, sources = sys.argv[1], sys.argv[2:]
    names = [constant_name(source) for source in sources]
    if len(set(names)) != len(names):
        sys.exit("two files make the same C++ name: " + ", ".join(names))
    files = ", ".join(os.path.basename(s) for s in sources)
    out = [
        f"// Made by scripts/embed_assets.py from {files}: do not edit.",
        '#include "web/embedded_assets.h"',
        "",
        "namespace exporter::assets {",
        "",
        "namespace {",
        "",
    ]
    sizes = []
    for source, name in zip(sources, names):
        with open(source, "rb") as stream:
            data = stream.read()
        sizes.append(len(data))
        out.append(f"constexpr char {name}Bytes[] =")
        literals = literal_lines(data)
        out += ["    " + literal for literal in literals[:-1]]
        out.append("    " + literals[-1] + ";")
        out.append("")
    out += ["}  // namespace", ""]
    for name, size in zip(names, sizes):
        out.append(f"constinit const std::string_view {name}{{{name}Bytes, {size}}};")
    out += ["", "}  // namespace exporter::assets", ""]
    with open(target, "w", encoding="utf-8") as stream:
        stream.write("\n".join(out))


if __name__ == "__main__":
    main()
