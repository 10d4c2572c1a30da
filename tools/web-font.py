#!/usr/bin/env python3
"""Cuts the web build's copy of the book's font to the characters the book shows.

    tools/web-font.py RUNNER FONT

RUNNER is the native headless runner; FONT the copy to cut in place (out/web/assets/fonts/...).
The characters come from the book itself: every text of every screen in both languages, as the
runner's scene dumps show them (the title as built and after each flag's touch), and every
page's captions. The cut keeps each glyph as it is (outlines, advances, hinting), so the labels
are drawn exactly as with the whole font; it drops only what the engine never reads (other
characters, glyph substitution and positioning). Under the font's licence a changed font may not
keep its reserved names, so the cut is named after the book's file. A text character the cut
lacks is an error: its label would be drawn blank.
Needs Debian's python3-fonttools (tools/setup.sh web).
"""
import json
import os
import subprocess
import sys
import tempfile

from fontTools import subset
from fontTools.ttLib import TTFont

# A name of the font's own: family and full name, unique id, PostScript name, typographic family.
kNames = {1: "Little School", 3: "Little School Regular (cut to the book's characters)",
          4: "Little School Regular", 6: "LittleSchool-Regular", 16: "Little School"}


def run(runner, store, script):
    done = subprocess.run([runner, "--store", store, "-e", script], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"web-font.py: the runner failed: {done.stderr.strip()}")
    return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


def texts(node, out):
    if isinstance(node.get("text"), str):
        out.add(node["text"])
    for child in node.get("children", []):
        texts(child, out)


def middle(dump, name):
    def find(node):
        if node.get("name") == name:
            return node
        for child in node.get("children", []):
            found = find(child)
            if found:
                return found
        return None
    x, y, w, h = find(dump["root"])["worldBox"]
    return f"{x + w / 2:.1f} {y + h / 2:.1f}"


def book_texts(runner):
    with tempfile.TemporaryDirectory() as scratch:
        store = os.path.join(scratch, "store.json")
        title = run(runner, store, "open 0; dump")[0]
        spanish, english = middle(title, "spanishFlag"), middle(title, "englishFlag")
        pages = "; ".join(f"open {n}; dump" for n in range(1, 29))
        script = (f"open 0; dump; tap {spanish}; dump; open 0; dump; {pages}; "
                  f"open 0; tap {english}; dump; {pages}; captions")
        answers = run(runner, store, script)
    found = set()
    for dump in answers[:-1]:
        texts(dump["root"], found)
    for page in answers[-1].values():
        found.update(page.values())
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    runner, font_file = sys.argv[1], sys.argv[2]
    characters = {c for text in book_texts(runner) for c in text if c not in "\n"}
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "Silt"]
    options.name_IDs = list(range(0, 15))
    options.name_languages = ["*"]
    options.notdef_outline = True
    font = TTFont(font_file)
    before = os.path.getsize(font_file)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes={ord(c) for c in characters})
    subsetter.subset(font)
    for record in font["name"].names:
        if record.nameID in kNames:
            record.string = kNames[record.nameID]
    lacking = sorted(c for c in characters if ord(c) not in font.getBestCmap())
    if lacking:
        sys.exit("web-font.py: the font has no glyph for " +
                 ", ".join(f"U+{ord(c):04X} {c!r}" for c in lacking) + "; those labels would be drawn blank")
    font.save(font_file)
    print(f"web-font.py: the font cut to the book's {len(characters)} characters, "
          f"{before} to {os.path.getsize(font_file)} bytes")


if __name__ == "__main__":
    main()
