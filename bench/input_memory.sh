#!/usr/bin/env bash
# Peak memory and wall time of two whole runs: a point file that goes on for about a gigabyte
# after the lines that are used, and a file of three lines. Reading stops once the line cap is
# decided, so the first run should need hardly more memory than the second.
#
# Usage: bench/input_memory.sh [path to the built program, default build/zirkona]
set -euo pipefail

binary=${1:-build/zirkona}
if [[ ! -x $binary ]]; then
  echo "input_memory: no program at $binary" >&2
  exit 1
fi
binary=$(realpath "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 3501 short point lines, then about 1 GB of further lines.
{
  for ((i = 1; i <= 3501; i++)); do printf '%d %d\n' "$((i * 37 % 1009))" "$((i * 53 % 997))"; done
  { yes '12.5 7.25' || true; } | head -c 1000000000  # yes ends by SIGPIPE
} > "$work/large.txt"
printf '0 0\n2 0\n1 2\n' > "$work/small.txt"

# One run: its peak resident memory and wall time. GNU time reports the program's own peak; the
# Python fallback cannot tell the program from the Python process it was forked from, so its
# figure has that process's size (about 10 MiB) as a floor.
measure() {
  local infile=$1 label=$2 peak_kib wall status
  if [[ -x /usr/bin/time ]]; then
    status=0
    /usr/bin/time -o "$work/time.txt" -f '%M %e' "$binary" "$infile" "$work/out.txt" \
      < /dev/null 2> "$work/err.txt" || status=$?
    read -r peak_kib wall < <(tail -n 1 "$work/time.txt")
  else
    read -r peak_kib wall status < <(python3 - "$binary" "$infile" "$work/out.txt" "$work/err.txt" <<'PY'
import resource, subprocess, sys, time
binary, infile, outfile, errfile = sys.argv[1:5]
start = time.monotonic()
with open(errfile, "w") as err:
    run = subprocess.run([binary, infile, outfile], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, f"{time.monotonic() - start:.3f}", run.returncode)
PY
    )
  fi
  local message
  message=$(tr '\n' ' ' < "$work/err.txt")
  printf '%-6s %8.1f MB  max RSS %7.1f MiB  wall %7.3f s  exit %d  %s\n' "$label" \
    "$(($(stat -c %s "$infile") / 1000))e-3" "$((peak_kib * 10 / 1024))e-1" "$wall" "$status" "${message:-(no message)}"
}

measure "$work/large.txt" large
measure "$work/small.txt" small
