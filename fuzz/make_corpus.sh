#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into a folder: the example point files, the kept
# regression inputs, and small files for the reader's corners (marks, line ends, NUL, the cap) and
# the search's (huge coordinates, repeating restarts). Each seed starts with the byte that tells the
# targets how to serve it, in two variants: plain, and split into small pieces.
#
# Usage: fuzz/make_corpus.sh FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make_corpus.sh FOLDER}
mkdir -p "$out"
raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT

cp "$root"/examples/*.txt "$raw/"
printf '0 0\r\n2 0\r\n1 2\r\n' > "$raw/crlf.txt"
printf '0 0\r2 0\r1 2' > "$raw/cr.txt"
printf '\xEF\xBB\xBF1,5 2,5\n-3 4\n0 0\n' > "$raw/utf8_mark.txt"
printf '\xEF\xBB\xBF1 2\n\xC3\x28 1\n' > "$raw/utf8_invalid.txt"
printf '\xFF\xFE1\x00 \x002\x00\n\x003\x00 \x004\x00\n\x00' > "$raw/utf16le.txt"
printf '\xFE\xFF\x001\x00 \x002\x00\n\x003\x00 \x004\x00\n' > "$raw/utf16be.txt"
printf '1 2\n3 4\x00\n5 6\n' > "$raw/nul.txt"
printf '  -3.25   4\t\n\n1\t  2\n. .\n.5 -.5\n007 1.\n-0 -.\n' > "$raw/forms.txt"
printf '1 2\n1;2\n' > "$raw/invalid_character.txt"
printf '1 2\n1.2.3 4\n' > "$raw/invalid_x.txt"
printf '1 --2\n' > "$raw/invalid_y.txt"
printf '1%0400d 1\n' 0 > "$raw/overflow.txt"
printf '0.%0320d1 -0.%0310d1\n1 1\n2 0\n' 0 0 > "$raw/subnormal.txt"
printf '1e300 0\n' > "$raw/exponent.txt"
# The search's fixtures: restarts that repeat, and an invalid operation.
cp "$root"/tests/data/cycle_*.txt "$root"/tests/data/invalid_operation.txt "$raw/"
for ((i = 0; i < 3501; i++)); do printf '%d %d\n' $((i % 7)) $((i % 5)); done > "$raw/cap.txt"
for ((i = 0; i < 3501; i++)); do echo; done > "$raw/cap_blank.txt"
printf '1 1\n' >> "$raw/cap_blank.txt"
# For the scans target: a mode byte (2: two-byte integers), a power of two in eighths (0, 2^496
# near the bound of the fast estimates, 2^-400 at the bound of their extent, 2^-1024 subnormal),
# then the points (0, 0), (2, 0), (1, 2), (-3, 1) as 16-bit integers.
triangle16='\x00\x00\x00\x00\x02\x00\x00\x00\x01\x00\x02\x00\xfd\xff\x01\x00'
for scale in 00 3e ce 80; do printf "\x02\x$scale$triangle16" > "$out/scans_$scale"; done
printf "\x03\x00$triangle16" > "$out/scans_offset"

if [[ -d $root/tests/regressions/inputs ]]; then
  for kept in "$root"/tests/regressions/inputs/*; do
    # Kept inputs already start with their option byte.
    [[ -f $kept ]] && cp "$kept" "$out/kept_$(basename "$kept")"
  done
fi

for file in "$raw"/*; do
  name=$(basename "$file" .txt)
  { printf '\x00'; cat "$file"; } > "$out/${name}_plain"
  { printf '\x93'; cat "$file"; } > "$out/${name}_pieces"
done
