#!/usr/bin/env python3
"""Turns console fonts (PSF 1 or 2, gzipped or not, 8 pixels wide and 16 high,
with their Unicode tables) into a C++ source for brevinor-shot: the 16 rows of
bits of every glyph used, and the Unicode characters they draw, sorted for lookup.
The first font that has a character draws it.

    psf_to_cpp.py OUT.cpp FONT.psf.gz...
"""
import gzip
import struct
import sys


def read_font(data):
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, offset, size = 8, 4, height
        glyphs = [data[offset + i * size: offset + (i + 1) * size] for i in range(count)]
        table = data[offset + count * size:]
        if not mode & 2:
            sys.exit("the font has no Unicode table")
        characters = []
        for index in range(count):
            chars = []
            while True:
                (value,) = struct.unpack_from("<H", table)
                table = table[2:]
                if value == 0xFFFF:
                    break
                if value != 0xFFFE:
                    chars.append(value)
            characters.append(chars)
        return width, height, glyphs, characters
    if data[:4] == b"\x72\xb5\x4a\x86":
        _, offset, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        glyphs = [data[offset + i * size: offset + (i + 1) * size] for i in range(count)]
        if not flags & 1:
            sys.exit("the font has no Unicode table")
        table = data[offset + count * size:]
        characters = []
        for index in range(count):
            end = table.index(b"\xff")
            entry, table = table[:end], table[end + 1:]
            # Sequences (after 0xFE) are combined characters: only the singles count.
            singles = entry.split(b"\xfe")[0].decode("utf-8")
            characters.append([ord(c) for c in singles])
        return width, height, glyphs, characters
    sys.exit("not a PSF font")


# Characters of code page 437 that the fonts lack, and the glyph drawn instead.
ALIASES = {
    0x25BA: 0x25B6,  # black right-pointing pointer: the black right-pointing triangle
    0x25C4: 0x25C0,  # black left-pointing pointer: the black left-pointing triangle
}


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: psf_to_cpp.py OUT.cpp FONT.psf.gz...")
    target, sources = sys.argv[1], sys.argv[2:]
    glyphs, mapping = [], {}
    for source in sources:
        with open(source, "rb") as stream:
            data = stream.read()
        if data[:2] == b"\x1f\x8b":
            data = gzip.decompress(data)
        width, height, font_glyphs, characters = read_font(data)
        if (width, height) != (8, 16):
            sys.exit(f"{source}: the font is {width}x{height}, not 8x16")
        # The first font that has a character draws it; only the glyphs used are kept.
        for index, chars in enumerate(characters):
            for c in chars:
                if c not in mapping:
                    glyph = bytes(font_glyphs[index])
                    if glyph not in glyphs:
                        glyphs.append(glyph)
                    mapping[c] = glyphs.index(glyph)
    for missing, instead in ALIASES.items():
        if missing not in mapping and instead in mapping:
            mapping[missing] = mapping[instead]
    pairs = sorted(mapping.items())
    names = ", ".join(s.rsplit("/", 1)[-1] for s in sources)
    lines = [
        f"// Made by scripts/psf_to_cpp.py from {names}: do not edit.",
        '#include "picture/screen_font.h"',
        "",
        "namespace picture {",
        "",
        f"const char* const kScreenFontName = \"{names}\";",
        f"const int kScreenFontGlyphCount = {len(glyphs)};",
        "const uint8_t kScreenFontGlyphs[][16] = {",
    ]
    for glyph in glyphs:
        lines.append("    {" + ", ".join(f"0x{b:02X}" for b in glyph) + "},")
    lines += ["};", f"const int kScreenFontCharacterCount = {len(pairs)};",
              "const ScreenFontCharacter kScreenFontCharacters[] = {"]
    for c, index in pairs:
        lines.append(f"    {{0x{c:04X}, {index}}},")
    lines += ["};", "", "}  // namespace picture", ""]
    with open(target, "w") as stream:
        stream.write("\n".join(lines))


if __name__ == "__main__":
    main()
