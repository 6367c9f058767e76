#!/usr/bin/env bash
# Peak memory (max RSS) and wall time of whole runs on the largest hostile inputs, so that the
# bounded memory is measured, not assumed:
#   stream   3501 point lines and then 1 GB more, through a named pipe from a writer process
#            (reading must stop after the cap; the writer then dies of SIGPIPE)
#   line     one line of 100 MB (a coordinate after 10^8 leading zeros) and two short ones: past the
#            bound of a line, so the run ends with its message after reading 1 MiB of it
#   zero     /dev/zero, endless, whose first byte ends the text
#   small    three short lines, for the floor: the program's own size
#
# Usage: bench/hostile_figures.sh [path to the built program, default build/zirkona]
set -euo pipefail

binary=${1:-build/zirkona}
if [[ ! -x $binary ]]; then
  echo "hostile_figures: no program at $binary" >&2
  exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "hostile_figures: needs GNU time (/usr/bin/time, Debian package time)" >&2
  exit 1
fi
binary=$(realpath "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((i = 1; i <= 3501; i++)); do printf '%d %d\n' "$((i * 37 % 1009))" "$((i * 53 % 997))"; done > "$work/head.txt"
{ head -c 100000000 /dev/zero | tr '\0' '0'; printf '3 0\n0 0\n0 3\n'; } > "$work/line.txt"
printf '0 0\n2 0\n1 2\n' > "$work/small.txt"

# One run on `input`: peak resident memory and wall time by GNU time, the exit status and the
# messages on one line.
measure() {
  local label=$1 input=$2 note=${3:-} peak_kib wall status=0
  /usr/bin/time -o "$work/time.txt" -f '%M %e' "$binary" "$input" "$work/out.txt" \
    < /dev/null 2> "$work/err.txt" || status=$?
  read -r peak_kib wall < <(tail -n 1 "$work/time.txt")
  local message
  message=$(tr '\n' ' ' < "$work/err.txt" | cut -c 1-70)
  printf '%-7s max RSS %8.1f MiB  wall %7.2f s  exit %d  %s%s\n' "$label" "$((peak_kib * 10 / 1024))e-1" \
    "$wall" "$status" "${message:-(no message)}" "$note"
}

# The stream: the writer pushes the head and then a gigabyte into the pipe and is stopped by
# SIGPIPE once the program has closed it; how far it got shows how far the program read.
mkfifo "$work/stream"
(
  trap '' PIPE
  { cat "$work/head.txt"; yes '12.5 7.25' | head -c 1000000000; } 2> /dev/null | dd bs=64K of="$work/stream" \
    2> "$work/dd.txt" || true
) &
writer=$!
measure_stream_note() {
  wait "$writer" || true
  local copied
  copied=$(grep -o '^[0-9]* bytes' "$work/dd.txt" | head -n 1 || true)
  printf '   (the writer got %s into the pipe of %s)' "${copied:-?}" "$(($(stat -c %s "$work/head.txt") + 1000000000)) bytes"
}
measure stream "$work/stream" ""
measure_stream_note
echo
measure line "$work/line.txt" "   ($(stat -c %s "$work/line.txt") bytes)"
measure zero /dev/zero
measure small "$work/small.txt"
