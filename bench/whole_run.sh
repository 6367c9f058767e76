#!/usr/bin/env bash
# Whole runs of the program against its peers, as processes, in an order shuffled every round:
# zirkona as built; the floor (read and parse the file the plain way, write ten lines, nothing
# else) and the driver around CGAL's Min_sphere_of_spheres_d (when it was built), each linked as
# zirkona is and each twice, writing its file with stdio and replacing it durably as zirkona does
# (new file, fsync, rename, folder fsync). The sets: uniform 3 and 3500 points and clustered 3500
# points with three decimals; exactly cocircular 1000 and 3500 points with 17 significant digits
# and with 30 decimals (34 characters). Every set is timed on a disk folder and on tmpfs. Prints
# the median and the 90th percentile of each program's wall times, zirkona's ratio of medians to
# each of the others, zirkona's minor page faults against the floor's, and zirkona's peak memory
# on 3500 points against 3.
#
# Usage: bench/whole_run.sh [build dir, default: build in the repository] [rounds, default 200]
# The disk folder is $DISK_TMPDIR (default /var/tmp), the tmpfs one $TMPFS_TMPDIR (default
# /dev/shm); a temporary folder is made in each and removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-200}
disk=${DISK_TMPDIR:-/var/tmp}
tmpfs=${TMPFS_TMPDIR:-/dev/shm}

for tool in zirkona bench/zirkona_run_timer bench/zirkona_point_file bench/zirkona_floor \
  bench/zirkona_floor_durable; do
  if [[ ! -x $build/$tool ]]; then
    echo "whole_run: no $build/$tool (build the project with its benchmarks first)" >&2
    exit 1
  fi
done
programs=("$build/zirkona")
names=(zirkona)
if [[ -x $build/bench/zirkona_peer_cgal && -x $build/bench/zirkona_peer_cgal_durable ]]; then
  programs+=("$build/bench/zirkona_peer_cgal" "$build/bench/zirkona_peer_cgal_durable")
  names+=(cgal cgal+durable)
else
  echo "whole_run: no CGAL driver (install libcgal-dev and configure again); timing against the floor only" >&2
fi
programs+=("$build/bench/zirkona_floor" "$build/bench/zirkona_floor_durable")
names+=(floor floor+durable)

work_disk=$(mktemp -d "$disk/zirkona-whole-run.XXXXXX")
work_tmpfs=$(mktemp -d "$tmpfs/zirkona-whole-run.XXXXXX")
trap 'rm -rf "$work_disk" "$work_tmpfs"' EXIT

# The sets: shape, point count, digits.
sets=(uniform:3:3 uniform:3500:3 clustered:3500:3 circle:1000:17 circle:3500:17 circle:1000:34 circle:3500:34)
for work in "$work_disk" "$work_tmpfs"; do
  inputs=()
  for set in "${sets[@]}"; do
    IFS=: read -r shape count digits <<< "$set"
    "$build/bench/zirkona_point_file" "$shape" "$count" "$digits" > "$work/$shape-$count-$digits.txt"
    inputs+=("$work/$shape-$count-$digits.txt")
  done
  "$build/bench/zirkona_run_timer" "$rounds" "$work/out.txt" "${programs[@]}" -- "${inputs[@]}" > "$work/figures.txt"
done

# One row per set: the programs' medians and 90th percentiles, then zirkona's ratio of medians to
# each of the others.
report() {
  awk -v programs="${programs[*]}" -v names="${names[*]}" -v place="$1" '
    BEGIN {
      count = split(programs, program, " ")
      split(names, name, " ")
      for (k = 1; k <= count; ++k) column[program[k]] = k
    }
    {
      input = $2; sub(/.*\//, "", input); sub(/\.txt$/, "", input)
      if (!(input in seen)) { seen[input] = 1; order[++n] = input }
      median[input, column[$1]] = $3
      p90[input, column[$1]] = $4
      rss[input, column[$1]] = $5
      faults[input, column[$1]] = $6
    }
    END {
      printf "\n%s: wall time in ms, median / 90th percentile\n", place
      printf "%-18s", "set (shape-n-digits)"
      for (k = 1; k <= count; ++k) printf " %15s", name[k]
      printf "\n"
      for (i = 1; i <= n; ++i) {
        printf "%-18s", order[i]
        for (k = 1; k <= count; ++k) printf " %7.3f/%7.3f", median[order[i], k], p90[order[i], k]
        printf "\n"
      }
      printf "%s: zirkona / each (ratio of medians); minor page faults, zirkona and the floor\n", place
      printf "%-18s", "set"
      for (k = 2; k <= count; ++k) printf " %15s", "z/" name[k]
      printf " %8s %8s\n", "faults z", "floor"
      for (i = 1; i <= n; ++i) {
        printf "%-18s", order[i]
        for (k = 2; k <= count; ++k) printf " %15.2f", median[order[i], 1] / median[order[i], k]
        printf " %8d %8d\n", faults[order[i], 1], faults[order[i], count - 1]
      }
      for (i = 1; i <= n; ++i) {
        if (order[i] ~ /^uniform-3-/) small = rss[order[i], 1]
        if (order[i] ~ /^uniform-3500-/) large = rss[order[i], 1]
      }
      printf "%s: peak memory of zirkona, 3500 against 3 uniform points: %d against %d KiB (%+d KiB)\n",
             place, large, small, large - small
    }' "$2"
}
echo "$rounds rounds, every program once on every set per round, in a shuffled order"
report "disk ($disk)" "$work_disk/figures.txt"
report "tmpfs ($tmpfs)" "$work_tmpfs/figures.txt"
