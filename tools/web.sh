#!/usr/bin/env bash
# The book in a browser: builds out/web/ (a static folder any web host can serve) and serves it on
# this machine only.
#   tools/web.sh              build, then serve on http://127.0.0.1:8080/ until Ctrl-C
#   tools/web.sh --port N     serve on port N
#   tools/web.sh --build      build only
#   tools/web.sh --bench      build, then the web figures (tests/web/bench.mjs; a few minutes)
#   tools/web.sh --jobs N     compile with N jobs (default 4)
# out/web/ holds index.html and the page's JS from hosts/web/, talvorinda.js and talvorinda.wasm,
# the book's files under assets/ at their asset paths, and files.json, which lists every one of
# them with its size in bytes, {"bytes": TOTAL, "files": [{"path": "menu/fondo1.png", "size": N},
# ...], "screens": [["menu/fondo.png", ...], ...]}: the page's progress bar, and which files each
# screen asks for (the title first), as the native runner's `files` says (built in build/, or
# TALVORINDA_RUN). Needs tools/setup.sh web (emscripten, and the C libraries that
# tools/web-libs.sh builds into build-web/prefix the first time).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
port=8080
serve=1
bench=0
jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --port)
      port=${2:-}
      if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
        echo "web.sh: --port needs a number from 1 to 65535" >&2; exit 2
      fi
      shift 2 ;;
    --build) serve=0; shift ;;
    --bench) serve=0; bench=1; shift ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option '$1' (--port N, --build, --bench, --jobs N)" >&2; exit 2 ;;
  esac
done

"$root/tools/web-libs.sh" --jobs "$jobs"

# Debian's emcc finds its JS modules (acorn, ...) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
build=$root/build-web/cmake
if [ ! -f "$build/build.ninja" ]; then
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$jobs" --target talvorinda_web

out=$root/out/web
rm -rf "$out"
mkdir -p "$out"
cp "$build/bin/talvorinda.js" "$build/bin/talvorinda.wasm" "$out/"
shopt -s nullglob
page=("$root"/hosts/web/*.html "$root"/hosts/web/*.js "$root"/hosts/web/*.css)
shopt -u nullglob
[ ${#page[@]} -eq 0 ] || cp "${page[@]}" "$out/"
[ -f "$out/index.html" ] || echo "web.sh: hosts/web has no index.html yet; out/web holds the module and the book's files only" >&2
cp -r "$root/assets" "$out/assets"
# Which files each screen asks for, from the book itself: the native runner builds every screen.
runner=${TALVORINDA_RUN:-}
if [ -z "$runner" ]; then
  native=$root/build
  [ -f "$native/build.ninja" ] ||
    cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORINDA_TESTS=OFF -DTALVORINDA_BENCH=OFF >/dev/null
  cmake --build "$native" -j "$jobs" --target talvorinda-run
  runner=$native/bin/talvorinda-run
fi
# The font cut to the characters the book shows (24 KB of 670 KB): most of what the title waits
# for. Debian's Python, which has Debian's fonttools.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" "$root/tools/web-font.py" "$runner" "$out/assets/fonts/Little School.ttf"
scratch=$(mktemp -d)
"$runner" --store "$scratch/store.json" --assets "$root/assets" -e "files $scratch/screens.json" >/dev/null
python3 - "$out" "$scratch/screens.json" <<'EOF'
import json, os, sys
out = sys.argv[1]
with open(sys.argv[2]) as f:
    by_screen = json.load(f)
screens = [by_screen[str(n)] for n in range(len(by_screen))]
assets = os.path.join(out, "assets")
files = []
for folder, _, names in os.walk(assets):
    for name in names:
        full = os.path.join(folder, name)
        files.append({"path": os.path.relpath(full, assets).replace(os.sep, "/"), "size": os.path.getsize(full)})
files.sort(key=lambda f: f["path"])
with open(os.path.join(out, "files.json"), "w") as f:
    f.write('{"bytes": %d, "files": [\n' % sum(f["size"] for f in files))
    f.write(",\n".join(json.dumps(entry) for entry in files))
    f.write('\n], "screens": [\n')
    f.write(",\n".join(json.dumps(paths) for paths in screens))
    f.write("\n]}\n")
EOF
rm -rf "$scratch"
# Last, as it hashes every file: the icons, the manifest and the build the service worker keeps.
python3 "$root/tools/web-offline.py" "$out"
echo "web.sh: built $out ($(du -sh "$out" | cut -f1))"
if [ "$bench" = 1 ]; then
  # The native runner is the browser's yardstick, built from the same sources (build/ is set up as
  # tools/read-book.sh sets it up when there is none yet).
  [ -f "$root/build/build.ninja" ] || cmake -S "$root" -B "$root/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORINDA_TESTS=OFF -DTALVORINDA_BENCH=OFF >/dev/null
  cmake --build "$root/build" -j "$jobs" --target talvorinda-run
  cd "$root/tests/web"
  [ -d node_modules/puppeteer-core ] || npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
  exec node bench.mjs
fi
[ "$serve" = 1 ] || exit 0

echo "web.sh: the book is at http://127.0.0.1:$port/ (Ctrl-C stops)"
# Loopback only: the folder is for this machine's browser. .wasm must go out as application/wasm
# for the browser to compile it while it arrives.
exec python3 - "$out" "$port" <<'EOF'
import functools, http.server, sys
out, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".json": "application/json"}
    def end_headers(self):
        # A rebuilt book is seen on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=out))
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF
