"""The man pages, the README and the authors' guide as an install puts them,
made when the install runs (cmake/install.cmake calls this), for its prefix:

- the man pages with the version, the installed paths and the parts the build
  made (a file of PARTS_DIR for each @NAME@ of its name) put in, compressed
  (gzip -9, no name, no time: the same bytes for the same input);
- README.md and authoring.md, whose links lead to what is installed beside
  them: the pictures in pictures/, the guide, the sample disk; a link to what
  is not installed (a script of the source tree) becomes its words followed by
  "in the source tree";
  "PREFIX/" in the README becomes the prefix itself.

Run as:
python3 installed_docs.py SOURCE_DIR OUT_DIR PREFIX DATADIR DOCDIR VERSION PARTS_DIR
(DATADIR and DOCDIR relative to PREFIX, as GNUInstallDirs gives them).
"""

import gzip
import os
import posixpath
import re
import sys

MAN_PAGES = ["brevinor.1", "brevinor-check.1", "brevinor-shot.1", "brevinor-export.1",
             "brevinor-disk.5"]
# The folders whose pictures (every .png) the install puts in DOCDIR/pictures,
# as cmake/install.cmake does.
PICTURE_FOLDERS = ["docs/pictures", "docs/export", "docs/program"]
# A Markdown link or picture: [words](target) or ![words](target).
LINK = re.compile(r"(!?)\[([^\]]*)\]\(([^)\s]+)\)")


def installed_places(source_dir, prefix, datadir, docdir):
    """What the source tree's documented files are, installed: source path to
    installed path."""
    docs = posixpath.join(prefix, docdir)
    places = {
        "README.md": posixpath.join(docs, "README.md"),
        "docs/authoring.md": posixpath.join(docs, "authoring.md"),
        "disk": posixpath.join(prefix, datadir, "brevinor", "sample-disk"),
    }
    for folder in PICTURE_FOLDERS:
        for name in sorted(os.listdir(os.path.join(source_dir, folder))):
            if name.endswith(".png"):
                places[posixpath.join(folder, name)] = posixpath.join(docs, "pictures", name)
    return places


def relink(text, source_name, places):
    """The text with each relative link pointing at the installed file."""
    here = posixpath.dirname(source_name)
    installed_here = posixpath.dirname(places[source_name])

    def replace(match):
        picture, words, target = match.groups()
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            return match.group(0)
        path, _, anchor = target.partition("#")
        source = posixpath.normpath(posixpath.join(here, path))
        if source not in places:
            return words + " in the source tree"  # not installed: its words, and where it is
        link = posixpath.relpath(places[source], installed_here) + ("#" + anchor if anchor else "")
        return "%s[%s](%s)" % (picture, words, link)

    return LINK.sub(replace, text)


def main(source_dir, out_dir, prefix, datadir, docdir, version, parts_dir):
    os.makedirs(out_dir, exist_ok=True)
    prefix = prefix.rstrip("/") or "/"
    values = {}
    for name in os.listdir(parts_dir):
        with open(os.path.join(parts_dir, name), encoding="utf-8") as f:
            values[name] = f.read().rstrip("\n")
    values.update({
        "PROJECT_VERSION": version,
        "BREVINOR_SAMPLE_DISK": posixpath.join(prefix, datadir, "brevinor", "sample-disk"),
        "BREVINOR_PROGRAM_FILES": posixpath.join(prefix, datadir, "brevinor", "program"),
        "BREVINOR_DOCS": posixpath.join(prefix, docdir),
    })
    for page in MAN_PAGES:
        with open(os.path.join(source_dir, "docs", "man", page + ".in"), encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r"@(\w+)@", lambda m: values.get(m.group(1), m.group(0)), text)
        leftover = re.search(r"@\w+@", text)
        if leftover:
            sys.exit("installed_docs.py: %s: nothing to put in for %s" % (page, leftover.group(0)))
        with open(os.path.join(out_dir, page + ".gz"), "wb") as raw:
            with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw,
                               mtime=0) as packed:
                packed.write(text.encode("utf-8"))
    places = installed_places(source_dir, prefix, datadir, docdir)
    for source_name in ("README.md", "docs/authoring.md"):
        with open(os.path.join(source_dir, source_name), encoding="utf-8") as f:
            text = relink(f.read(), source_name, places)
        text = text.replace("PREFIX/", posixpath.join(prefix, ""))
        with open(os.path.join(out_dir, posixpath.basename(source_name)), "w",
                  encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    main(*sys.argv[1:])
