#!/usr/bin/env bash
# Runs the Linux program and the Windows program (under Wine, through winrun) on COUNT generated
# inputs and checks that both give the same result file (or none), the same messages and the same
# exit code. Run it inside tests/under_wine/wine_session.sh.
#
#   tests/under_wine/compare_with_linux.sh LINUX_PROGRAM WINDOWS_BUILD [COUNT] [SEED]
set -euo pipefail

if [[ "${1:-}" == --one ]]; then
  # One case: --one LINUX_PROGRAM WINDOWS_BUILD CASE_FOLDER
  linux=$2 windows=$3 case=$4
  mkdir -p "$case/linux" "$case/windows"
  cp "$case/in.txt" "$case/linux/in.txt"
  cp "$case/in.txt" "$case/windows/in.txt"
  (cd "$case/linux" && { "$linux" in.txt out.txt 2>err </dev/null; echo $? >rc; }) || true
  (cd "$case/windows" && { wine "$windows/winrun.exe" "$windows/zirkona.exe" in.txt out.txt 2>err </dev/null; echo $? >rc; }) || true
  for f in out.txt err rc; do
    if [[ -e "$case/linux/$f" || -e "$case/windows/$f" ]] && ! cmp -s "$case/linux/$f" "$case/windows/$f"; then
      echo "DIFFER $(basename "$case") $f"
      exit 1
    fi
  done
  rm -rf "$case"
  exit 0
fi

linux=$(realpath "$1")
windows=$(realpath "$2")
count=${3:-300}
seed=${4:-11}
work=$(mktemp -d "${TMPDIR:-/tmp}/zirkona-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 1. The inputs: point sets of every size up to the line cap and beyond, written with points or
#    commas, tabs or runs of spaces, CR LF or LF, blank lines, duplicates, points on one line
#    through the origin, large and tiny coordinates, and now and then a line the parser rejects.
awk -v count="$count" -v seed="$seed" -v work="$work" '
function coordinate(   scale, value, text) {
  scale = 10 ^ int(rand() * 7 - 2)
  value = (rand() * 2 - 1) * scale
  text = sprintf("%." int(rand() * 6) "f", value)
  if (rand() < 0.3) gsub(/\./, ",", text)
  return text
}
BEGIN {
  srand(seed)
  for (c = 0; c < count; c++) {
    dir = sprintf("%s/case%04d", work, c)
    system("mkdir -p " dir)
    file = dir "/in.txt"
    r = rand()
    n = r < 0.05 ? 3400 + int(rand() * 200) : r < 0.15 ? int(rand() * 4) : 3 + int(rand() * 60)
    eol = rand() < 0.5 ? "\r\n" : "\n"
    bad = rand() < 0.1 ? 1 + int(rand() * (n + 1)) : -1
    line_kind = int(rand() * 3)
    printf "" > file
    for (i = 1; i <= n; i++) {
      if (rand() < 0.03) { printf "%s", eol > file; continue }
      if (i == bad) { printf "%s;%s%s", coordinate(), coordinate(), eol > file; continue }
      if (line_kind == 1 && i > 1 && rand() < 0.5) { t = rand() * 4 - 2; printf "%s %s%s", t, 2 * t, eol > file; continue }
      if (line_kind == 2 && i > 1 && rand() < 0.3) { printf "%s", last eol > file; continue }
      sep = rand() < 0.3 ? "\t" : rand() < 0.5 ? "   " : " "
      last = coordinate() sep coordinate()
      printf "%s%s", last, eol > file
    }
    close(file)
  }
}'

# 2. Both programs on every input, side by side.
echo "comparing the Linux and the Windows program on $count generated inputs"
if ! find "$work" -mindepth 1 -maxdepth 1 -name 'case*' -print0 | sort -z |
    xargs -0 -P "$(nproc)" -n 1 "$0" --one "$linux" "$windows"; then
  echo "the two programs differ" >&2
  for case in "$work"/case*; do
    [[ -e "$case/linux" ]] || continue
    echo "== $(basename "$case")" >&2
    diff <(cat "$case/linux/rc" "$case/linux/err" "$case/linux/out.txt" 2>/dev/null) \
         <(cat "$case/windows/rc" "$case/windows/err" "$case/windows/out.txt" 2>/dev/null) >&2 || true
  done
  exit 1
fi
echo "the same result files, messages and exit codes on all $count inputs"
