#!/usr/bin/env bash
# Peak memory (max RSS) and wall time of whole runs on the largest inputs, so that the bounded
# memory of the reader is measured, not assumed:
#   stream   3501 point lines and then 1 GB more, through a named pipe from a writer process: the
#            reading must stop after the cap (the writer then dies of SIGPIPE); nothing of the
#            gigabyte goes to disk
#   line     one line of 100 MB (a coordinate after 10^8 leading zeros) and two short ones: past the
#            bound of a line, so the run ends with its message after reading 1 MiB of it; a 100 MB
#            file in $TMPDIR while it runs
#   zero     /dev/zero, endless, whose first byte ends the text
#   small    three short lines, for the floor: the program's own size
#   file     with --gigabyte-file only: the stream's bytes as a regular file of 1 GB in $TMPDIR
#
# Usage: bench/input_memory.sh [path to the built program, default build/zirkona] [--gigabyte-file]
# Needs GNU time (/usr/bin/time, Debian package time). Everything it writes goes to a temporary
# folder under $TMPDIR, removed at the end.
set -euo pipefail

binary=build/zirkona
gigabyte_file=no
for argument in "$@"; do
  case $argument in
    --gigabyte-file) gigabyte_file=yes ;;
    *) binary=$argument ;;
  esac
done
if [[ ! -x $binary ]]; then
  echo "input_memory: no program at $binary" >&2
  exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "input_memory: needs GNU time (/usr/bin/time, Debian package time)" >&2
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
measure stream "$work/stream" ""
wait "$writer" || true
copied=$(grep -o '^[0-9]* bytes' "$work/dd.txt" | head -n 1 || true)
printf '   (the writer got %s into the pipe of %s)\n' "${copied:-?}" "$(($(stat -c %s "$work/head.txt") + 1000000000)) bytes"
measure line "$work/line.txt" "   ($(stat -c %s "$work/line.txt") bytes)"
rm -f "$work/line.txt"
measure zero /dev/zero
measure small "$work/small.txt"
if [[ $gigabyte_file == yes ]]; then
  { cat "$work/head.txt"; { yes '12.5 7.25' || true; } | head -c 1000000000; } > "$work/large.txt"
  measure file "$work/large.txt" "   ($(stat -c %s "$work/large.txt") bytes)"
fi
