#!/usr/bin/env bash
# Makes packaging/zirkona.ico, the Windows program's icon, from packaging/zirkona.svg: the picture
# rendered at each size Windows asks for, in one icon file (PNG for 256 pixels, 32-bit bitmaps for
# the others). Needs rsvg-convert (librsvg2-bin) and ImageMagick. Run it again whenever the picture
# changes, and commit both files.
#
#   packaging/make_icon.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=()
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert -w "$size" -h "$size" zirkona.svg -o "$work/$size.png"
  files+=("$work/$size.png")
done
convert "${files[@]}" zirkona.ico
echo "wrote packaging/zirkona.ico"
