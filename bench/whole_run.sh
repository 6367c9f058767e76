#!/usr/bin/env bash
# Whole runs of the program against its peers, as processes, interleaved: zirkona as built, the
# driver around CGAL's Min_sphere_of_spheres_d (when it was built) and the floor (read, parse and
# write ten lines, nothing else), on uniform, clustered and exactly cocircular point files of 3,
# 100, 1000 and 3500 points. Prints the median wall time of each, the ratios zirkona/peer and
# zirkona/floor, and zirkona's peak memory and minor page faults.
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
peer=$build/bench/zirkona_peer_cgal
if [[ -x $peer ]]; then
  programs+=("$peer")
else
  echo "whole_run: no CGAL driver (install libcgal-dev and configure again); timing against the floor only" >&2
fi
programs+=("$build/bench/zirkona_floor")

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

# One row per input: the three programs' medians side by side.
awk -v zirkona="$build/zirkona" -v peer="$peer" -v rounds="$rounds" '
  {
    name = $2; sub(/.*\//, "", name); sub(/\.txt$/, "", name)
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    if ($1 == zirkona) { z[name] = $3; rss[name] = $4; faults[name] = $5 }
    else if ($1 == peer) p[name] = $3
    else f[name] = $3
  }
  END {
    printf "median of %d interleaved runs each, wall time in ms\n", rounds
    printf "%-16s %9s %9s %9s %8s %8s %9s %7s\n", "input", "zirkona", "cgal", "floor", "z/cgal", "z/floor", "RSS KiB", "faults"
    for (k = 1; k <= n; ++k) {
      name = order[k]
      if (name in p) printf "%-16s %9.3f %9.3f %9.3f %8.2f %8.2f %9d %7d\n", name, z[name], p[name], f[name], z[name] / p[name], z[name] / f[name], rss[name], faults[name]
      else printf "%-16s %9.3f %9s %9.3f %8s %8.2f %9d %7d\n", name, z[name], "-", f[name], "-", z[name] / f[name], rss[name], faults[name]
    }
    for (k = 1; k <= n; ++k) {
      name = order[k]
      if (name ~ /-3$/) small[substr(name, 1, length(name) - 2)] = rss[name]
      if (name ~ /-3500$/) large[substr(name, 1, length(name) - 5)] = rss[name]
    }
    for (shape in large) printf "peak memory of zirkona, 3500 against 3 %s points: %+d KiB\n", shape, large[shape] - small[shape]
  }' "$work/figures.txt"
