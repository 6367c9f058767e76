#!/usr/bin/env bash
# Whole runs of the program against its peers, as processes, interleaved: zirkona as built, the
# driver around CGAL's Min_sphere_of_spheres_d (when it was built) as a plain program is linked and
# linked as zirkona is, and the floor (read, parse and write ten lines, nothing else), on uniform,
# clustered and exactly cocircular point files of 3, 100, 1000 and 3500 points. Prints the median
# wall time of each, zirkona's ratio to each of the others, and zirkona's peak memory and minor
# page faults.
#
# Usage: bench/whole_run.sh [build dir, default: build in the repository] [rounds, default 200]
# Everything it writes goes to a temporary folder under $TMPDIR, removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-200}

for tool in zirkona bench/zirkona_run_timer bench/zirkona_point_file bench/zirkona_floor; do
  if [[ ! -x $build/$tool ]]; then
    echo "whole_run: no $build/$tool (build the project with its benchmarks first)" >&2
    exit 1
  fi
done
programs=("$build/zirkona")
names=(zirkona)
for peer in cgal cgal_static; do
  if [[ -x $build/bench/zirkona_peer_$peer ]]; then
    programs+=("$build/bench/zirkona_peer_$peer")
    names+=("$peer")
  fi
done
if [[ ${#programs[@]} == 1 ]]; then
  echo "whole_run: no CGAL driver (install libcgal-dev and configure again); timing against the floor only" >&2
fi
programs+=("$build/bench/zirkona_floor")
names+=(floor)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inputs: the generated sets of the benchmarks; the circle with every digit of its doubles.
inputs=()
for shape in uniform clustered circle; do
  for count in 3 100 1000 3500; do
    "$build/bench/zirkona_point_file" "$shape" "$count" > "$work/$shape-$count.txt"
    inputs+=("$work/$shape-$count.txt")
  done
done

"$build/bench/zirkona_run_timer" "$rounds" "$work/out.txt" "${programs[@]}" -- "${inputs[@]}" > "$work/figures.txt"

# One row per input: the programs' medians side by side, then zirkona's against each of the others.
awk -v programs="${programs[*]}" -v names="${names[*]}" -v rounds="$rounds" '
  BEGIN {
    count = split(programs, program, " ")
    split(names, name, " ")
    for (k = 1; k <= count; ++k) column[program[k]] = k
  }
  {
    input = $2; sub(/.*\//, "", input); sub(/\.txt$/, "", input)
    if (!(input in seen)) { seen[input] = 1; order[++n] = input }
    time[input, column[$1]] = $3
    if (column[$1] == 1) { rss[input] = $4; faults[input] = $5 }
  }
  END {
    printf "median of %d interleaved runs each, wall time in ms\n", rounds
    printf "%-16s", "input"
    for (k = 1; k <= count; ++k) printf " %11s", name[k]
    for (k = 2; k <= count; ++k) printf " %11s", "z/" name[k]
    printf " %9s %7s\n", "RSS KiB", "faults"
    for (i = 1; i <= n; ++i) {
      input = order[i]
      printf "%-16s", input
      for (k = 1; k <= count; ++k) printf " %11.3f", time[input, k]
      for (k = 2; k <= count; ++k) printf " %11.2f", time[input, 1] / time[input, k]
      printf " %9d %7d\n", rss[input], faults[input]
    }
    for (i = 1; i <= n; ++i) {
      input = order[i]
      if (input ~ /-3$/) small[substr(input, 1, length(input) - 2)] = rss[input]
      if (input ~ /-3500$/) large[substr(input, 1, length(input) - 5)] = rss[input]
    }
    for (shape in large) printf "peak memory of zirkona, 3500 against 3 %s points: %+d KiB\n", shape, large[shape] - small[shape]
  }' "$work/figures.txt"
