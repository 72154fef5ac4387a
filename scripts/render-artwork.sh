#!/usr/bin/env bash
# Renders Kestrova's pictures from their SVG sources into the PNG files the window embeds, and the
# Windows icon. Run it after changing a picture; the build uses the files it writes.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")/../kestrova/app"
render() { rsvg-convert --width 256 --height 256 --format png --output "$2" "$1"; }
cloud() {
    sed -e "s/@DISC@/$2/" -e "s/@SHADOW@/$3/" artwork/cloud.svg.in >"$TMPDIR_ART/$1.svg"
    render "$TMPDIR_ART/$1.svg" "artwork/$1.png"
}
TMPDIR_ART=$(mktemp -d)
trap 'rm -rf "$TMPDIR_ART"' EXIT
cloud cloud-light '#6ec6f2' '#1d6f9e'
cloud cloud-dark '#1f4f8f' '#061a36'
render artwork/kestrova.svg artwork/kestrova.png
convert artwork/kestrova.png -define icon:auto-resize=256,48,32,16 windows/kestrova.ico
