#!/usr/bin/env bash
# Peak memory (max RSS) of whole runs on the inputs that would take the most memory, against a run
# on 3500 ordinary points: the reader's bounds in characters (1 MiB a line, 4 MiB for the kept
# lines) must keep every one of them within a few MiB of it.
#   points3500  3500 point lines, the reference
#   at_line     one line of just 1 MiB (a point) and two short ones
#   at_text     3500 lines of 1198 characters: just under the bound of all lines
#   over_line   a line of 100 MB: the message, no result
#   over_text   five lines of 1 MiB: the message at line 5, no result
#   endless     an endless line from a pipe (yes without line breaks): the message, the pipe closed
#   blank       endless blank lines from a pipe: the cap after 3500 of them
#
# Usage: bench/memory_bound.sh [path to the built program, default build/zirkona]
set -euo pipefail

binary=${1:-build/zirkona}
if [[ ! -x $binary ]]; then
  echo "memory_bound: no program at $binary" >&2
  exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "memory_bound: needs GNU time (/usr/bin/time, Debian package time)" >&2
  exit 1
fi
binary=$(realpath "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((i = 1; i <= 3500; i++)); do printf '%d.%03d %d.%03d\n' "$((i * 37 % 1009))" "$((i % 1000))" "$((i * 53 % 997))" "$((i * 7 % 1000))"; done > "$work/points3500.txt"
{ printf '3 0\n0 0\n'; head -c $((1048576 - 3)) /dev/zero | tr '\0' '0'; printf '3 0\n'; } > "$work/at_line.txt"
pad=$(head -c 1190 /dev/zero | tr '\0' ' ')
for ((i = 1; i <= 3500; i++)); do printf '%d %s%d\n' "$((i % 10))" "$pad" "$((i % 7))"; done > "$work/at_text.txt"
{ head -c 100000000 /dev/zero | tr '\0' '0'; printf '3 0\n0 0\n0 3\n'; } > "$work/over_line.txt"
for ((i = 1; i <= 5; i++)); do head -c 1048576 /dev/zero | tr '\0' ' '; printf '\n'; done > "$work/over_text.txt"

# One run: its peak memory in KiB, its exit status and its message on one line.
measure() {
  local label=$1 infile=$2 peak status=0
  /usr/bin/time -o "$work/time.txt" -f '%M' "$binary" "$infile" "$work/out.txt" < /dev/null 2> "$work/err.txt" \
    || status=$?
  peak=$(tail -n 1 "$work/time.txt")
  local message
  message=$(tr '\n' ' ' < "$work/err.txt" | cut -c 1-90)
  printf '%-11s max RSS %7.1f MiB  (%+6.1f MiB)  exit %d  %s\n' "$label" "$((peak * 10 / 1024))e-1" \
    "$(((peak - reference) * 10 / 1024))e-1" "$status" "${message:-(no message)}"
  worst=$((peak > worst ? peak : worst))
}

# The same through a named pipe fed by `feed` (a command line), which must be ended by the run.
measure_pipe() {
  local label=$1 feed=$2
  rm -f "$work/pipe"
  mkfifo "$work/pipe"
  bash -c "$feed" > "$work/pipe" 2> /dev/null &
  local writer=$!
  measure "$label" "$work/pipe"
  wait "$writer" 2> /dev/null || true
}

reference=0
worst=0
/usr/bin/time -o "$work/time.txt" -f '%M' "$binary" "$work/points3500.txt" "$work/out.txt" 2> /dev/null
reference=$(tail -n 1 "$work/time.txt")
measure points3500 "$work/points3500.txt"
measure at_line "$work/at_line.txt"
measure at_text "$work/at_text.txt"
measure over_line "$work/over_line.txt"
measure over_text "$work/over_text.txt"
measure_pipe endless "yes 0 | tr -d '\\n'"
measure_pipe blank "yes ''"
printf 'worst        %.1f MiB above the 3500-point run\n' "$(((worst - reference) * 10 / 1024))e-1"
