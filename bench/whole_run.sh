#!/usr/bin/env bash
# Whole runs of the program against its peers, as processes, in an order shuffled every round:
# zirkona as built; the floor (read and parse the file the plain way, write ten lines, nothing
# else) and the driver around CGAL's Min_sphere_of_spheres_d (when it was built), each linked as
# zirkona is and each twice, writing its file with stdio and replacing it durably as zirkona does
# (new file, fsync, rename, folder fsync). The sets: uniform 3 and 3500 points and clustered 3500
# points with three decimals; exactly cocircular 1000 and 3500 points with 17 significant digits
# and with 30 decimals (34 characters). Every set is timed on a disk folder and on tmpfs. Prints
# the median and the 90th percentile of each program's wall times, zirkona's ratio of medians to
# each of the others, the median minor page faults of a run of zirkona, of the earlier build and
# of the floor with the durable write, and zirkona's peak memory
# on 3500 points against 3.
#
# Usage: bench/whole_run.sh [build dir, default: build in the repository] [rounds, default 200]
# The disk folder is $DISK_TMPDIR (default /var/tmp), the tmpfs one $TMPFS_TMPDIR (default
# /dev/shm); a temporary folder is made in each and removed at the end. $ZIRKONA_BEFORE, when set,
# names another build of the program (an earlier one, say), timed in the same rounds, so that a
# change is measured against what it changed rather than from one run to the next.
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
if [[ -n ${ZIRKONA_BEFORE:-} ]] &&
  [[ ! -x $ZIRKONA_BEFORE || $(realpath "$ZIRKONA_BEFORE") == $(realpath "$build/zirkona") ]]; then
  echo "whole_run: ZIRKONA_BEFORE=$ZIRKONA_BEFORE is no other program" >&2
  exit 1
fi

work_disk=$(mktemp -d "$disk/zirkona-whole-run.XXXXXX")
work_tmpfs=$(mktemp -d "$tmpfs/zirkona-whole-run.XXXXXX")
trap 'rm -rf "$work_disk" "$work_tmpfs"' EXIT

# The programs run from copies made alike in one folder: how a file came into the page cache
# (written by the linker in pieces, or by one copy) changes the page faults of starting it by up to
# eight and its time by a tenth here, which would tell about the build and not the program.
sources=("$build/zirkona")
names=(zirkona)
if [[ -n ${ZIRKONA_BEFORE:-} ]]; then
  sources+=("$ZIRKONA_BEFORE")
  names+=(before)
fi
if [[ -x $build/bench/zirkona_peer_cgal && -x $build/bench/zirkona_peer_cgal_durable ]]; then
  sources+=("$build/bench/zirkona_peer_cgal" "$build/bench/zirkona_peer_cgal_durable")
  names+=(cgal cgal+durable)
else
  echo "whole_run: no CGAL driver (install libcgal-dev and configure again); timing against the floor only" >&2
fi
sources+=("$build/bench/zirkona_floor" "$build/bench/zirkona_floor_durable")
names+=(floor floor+durable)
programs=()
for k in "${!sources[@]}"; do
  mkdir "$work_disk/program-$k"
  cp "${sources[k]}" "$work_disk/program-$k/"
  programs+=("$work_disk/program-$k/$(basename "${sources[k]}")")
done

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
      printf "%s: zirkona / each (ratio of medians); median minor page faults of a run\n", place
      printf "%-18s", "set"
      for (k = 2; k <= count; ++k) printf " %15s", "z/" name[k]
      for (k = 1; k <= count; ++k) if (k == 1 || name[k] ~ /^(before|floor\+durable)$/) printf " %9s", "pf " name[k]
      printf "\n"
      for (i = 1; i <= n; ++i) {
        printf "%-18s", order[i]
        for (k = 2; k <= count; ++k) printf " %15.2f", median[order[i], 1] / median[order[i], k]
        for (k = 1; k <= count; ++k) if (k == 1 || name[k] ~ /^(before|floor\+durable)$/) printf " %9d", faults[order[i], k]
        printf "\n"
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
