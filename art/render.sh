#!/bin/bash
# Renders every picture source in art/ to assets/ under the same path as PNG
# (art/menu/fondo1.svg -> assets/menu/fondo1.png), at the size each SVG declares.
#
#   art/render.sh                 render everything
#   art/render.sh morvika menu/x  render only sources whose path contains a word
#
# Needs only rsvg-convert (librsvg2-bin). librsvg loads referenced files only
# from the referencing file's own folder, so each source is rendered from a
# scratch folder that holds it beside the shared shapes and the palette.
set -euo pipefail

ART=$(cd "$(dirname "$0")" && pwd)
OUT=${ASSETS:-$(dirname "$ART")/assets}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT

# The SVG renderer (and the font of the maker logo) are installed only for those who render.
command -v rsvg-convert >/dev/null || "$(dirname "$ART")/tools/setup.sh" art
command -v rsvg-convert >/dev/null || { echo "render.sh: rsvg-convert missing (tools/setup.sh art)" >&2; exit 1; }

# Shared shapes and the palette, flattened into the scratch folder.
cp "$ART/palette.css" "$STAGE/"
for s in "$ART"/shapes/*.svg; do
    sed -e 's#\(\.\./\)*palette\.css#palette.css#g' "$s" > "$STAGE/$(basename "$s")"
done

find "$ART" -name '*.svg' ! -path "$ART/shapes/*" | sed "s#^$ART/##" | sort > "$STAGE/list"
if [ $# -gt 0 ]; then
    for word in "$@"; do grep -F -- "$word" "$STAGE/list" || true; done | sort -u > "$STAGE/pick"
    mv "$STAGE/pick" "$STAGE/list"
fi

render_one() {
    rel=$1
    flat=$(echo "$rel" | tr '/' '_')
    sed -e 's#\(\.\./\)*shapes/##g' "$ART/$rel" > "$STAGE/$flat"
    dst="$OUT/${rel%.svg}.png"
    mkdir -p "$(dirname "$dst")"
    rsvg-convert --stylesheet "$STAGE/palette.css" -o "$dst" "$STAGE/$flat"
    echo "$dst"
}

export ART OUT STAGE
export -f render_one
xargs -P "$JOBS" -I{} bash -c 'render_one "$1"' _ {} < "$STAGE/list"
