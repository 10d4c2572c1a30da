#!/usr/bin/env python3
"""Makes a built out/web/ installable and readable offline (tools/web.sh runs it last).

    tools/web-offline.py OUT

Writes OUT/icons/icon-192.png and icon-512.png (a square of the title picture around the
heroine, by rsvg-convert), OUT/manifest.json (the web app manifest), and then the build into
OUT/service_worker.js: the version (a hash of every other file's path and content) and each
file's path, size and SHA-256, which the worker checks every download against. Run again on a
folder whose files changed, it writes the new build over the old one.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TITLE = os.path.join(ROOT, "assets", "menu", "fondo.png")
# The title picture is 2048 x 1280; this square holds the heroine from her ears to her shoes.
CROP = (655, 525, 740)
ICON_SIZES = (192, 512)
WORKER = "service_worker.js"
BUILD_LINE = re.compile(r"^const kBuild = .*;$", re.M)

MANIFEST = {
    "name": "Talvorinda",
    "short_name": "Talvorinda",
    "description": "A picture book read aloud, in English and Spanish",
    "id": "./",
    "start_url": "./",
    "scope": "./",
    "display": "fullscreen",
    "orientation": "landscape",
    # As the page while it loads and the bars beside the book.
    "background_color": "#000000",
    "theme_color": "#000000",
    "lang": "en",
    "icons": [{"src": f"icons/icon-{n}.png", "sizes": f"{n}x{n}", "type": "image/png", "purpose": "any"}
              for n in ICON_SIZES],
}


def make_icons(out):
    if shutil.which("rsvg-convert") is None:
        sys.exit("web-offline.py: rsvg-convert missing (tools/setup.sh web installs it)")
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        # librsvg reads pictures only from beside the SVG that names them.
        shutil.copy(TITLE, os.path.join(work, "title.png"))
        x, y, side = CROP
        svg = os.path.join(work, "icon.svg")
        with open(svg, "w") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{side}" height="{side}" '
                    f'viewBox="{x} {y} {side} {side}"><image href="title.png" width="2048" height="1280"/></svg>\n')
        for n in ICON_SIZES:
            subprocess.run(["rsvg-convert", "-w", str(n), "-h", str(n), "-o",
                            os.path.join(out, "icons", f"icon-{n}.png"), svg], check=True)


def write_manifest(out):
    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump(MANIFEST, f, indent=2)
        f.write("\n")


def stamp_worker(out):
    files = []
    for folder, _, names in os.walk(out):
        for name in names:
            full = os.path.join(folder, name)
            path = os.path.relpath(full, out).replace(os.sep, "/")
            if path == WORKER:
                continue
            with open(full, "rb") as f:
                data = f.read()
            files.append({"path": path, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
    files.sort(key=lambda f: f["path"])
    whole = "".join(f"{f['path']}\0{f['sha256']}\n" for f in files)
    build = {"version": hashlib.sha256(whole.encode()).hexdigest()[:16], "files": files}
    worker = os.path.join(out, WORKER)
    with open(worker) as f:
        text = f.read()
    if not BUILD_LINE.search(text):
        sys.exit(f"web-offline.py: {worker} has no 'const kBuild = ...;' line to write the build into")
    line = "const kBuild = " + json.dumps(build, separators=(",", ":")) + ";"
    with open(worker, "w") as f:
        f.write(BUILD_LINE.sub(lambda _: line, text, count=1))
    return build


def main():
    if len(sys.argv) != 2 or not os.path.isfile(os.path.join(sys.argv[1], WORKER)):
        sys.exit(f"usage: web-offline.py OUT (a built out/web/ with its {WORKER})")
    out = sys.argv[1]
    make_icons(out)
    write_manifest(out)
    build = stamp_worker(out)
    size = sum(f["size"] for f in build["files"])
    print(f"web-offline.py: build {build['version']}, {len(build['files'])} files, {size} bytes kept offline")


if __name__ == "__main__":
    main()
