#!/usr/bin/env bash
# Wall time and peak memory of whole runs of the program: a file of 3 points against a generated
# file of 3500 points, each the median of many runs, with the fast scans and with the plain scans
# (a second build configured with -DZIRKONA_PLAIN_SCANS=ON, made here when it is missing).
#
# Usage: bench/whole_run.sh [build dir, default build] [plain build dir, default build-plain] [runs, default 200]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
fast_dir=${1:-build}
plain_dir=${2:-build-plain}
runs=${3:-200}

if [[ ! -x $fast_dir/zirkona ]]; then
  echo "whole_run: no program at $fast_dir/zirkona (build it first)" >&2
  exit 1
fi
if [[ ! -x $plain_dir/zirkona ]]; then
  echo "whole_run: configuring the plain-scan build in $plain_dir" >&2
  cmake -S "$root" -B "$plain_dir" -DZIRKONA_PLAIN_SCANS=ON -DZIRKONA_TESTS=OFF -DZIRKONA_BENCH=OFF > /dev/null
  cmake --build "$plain_dir" --target zirkona -j "$(nproc)" > /dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inputs: the three points of the README, and 3500 points spread over a square, three decimals.
printf '0 0\n2 0\n1 2\n' > "$work/small.txt"
awk 'BEGIN { srand(3500); for (i = 0; i < 3500; i++) printf "%.3f %.3f\n", 1000 * rand(), 1000 * rand() }' \
  > "$work/large.txt"

# The harness: runs the program `runs` times on each input, alternating, and prints per input the
# median wall time and the largest peak resident memory of a run. Each run is a fork and exec
# from this small process, so the peak belongs to the program, not to a big parent.
cat > "$work/harness.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* One run of `program in out`: wall time in ms, peak memory in KiB. */
static double run(const char* program, const char* in, const char* out, long* peak_kib) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program, program, in, out, (char*)NULL);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "harness: %s %s failed\n", program, in);
    exit(1);
  }
  if (usage.ru_maxrss > *peak_kib) *peak_kib = usage.ru_maxrss;
  return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const char* program = argv[1];
  const int runs = atoi(argv[5]);
  double* small = malloc(sizeof(double) * runs);
  double* large = malloc(sizeof(double) * runs);
  long small_peak = 0, large_peak = 0;
  for (int k = 0; k < 10; ++k) run(program, argv[2], argv[4], &small_peak);  /* warm the caches */
  small_peak = 0;
  for (int k = 0; k < runs; ++k) {
    small[k] = run(program, argv[2], argv[4], &small_peak);
    large[k] = run(program, argv[3], argv[4], &large_peak);
  }
  qsort(small, runs, sizeof(double), by_value);
  qsort(large, runs, sizeof(double), by_value);
  printf("%.4f %ld %.4f %ld\n", small[runs / 2], small_peak, large[runs / 2], large_peak);
  return 0;
}
C
cc -O2 -o "$work/harness" "$work/harness.c"

# Prints the figures of one build and keeps the result of the large run.
measure() {
  local label=$1 program=$2 figures
  figures=$("$work/harness" "$program" "$work/small.txt" "$work/large.txt" "$work/out.txt" "$runs")
  "$program" "$work/large.txt" "$work/$label.result"
  printf '%s scans (%s), median of %d runs\n' "$label" "$program" "$runs"
  awk '{
    printf "  3 points      %8.3f ms   max RSS %7.2f MiB\n", $1, $2 / 1024
    printf "  3500 points   %8.3f ms   max RSS %7.2f MiB\n", $3, $4 / 1024
    printf "  ratio         %8.2f      memory  %+7.2f MiB\n", $3 / $1, ($4 - $2) / 1024
  }' <<< "$figures"
}

measure fast "$(realpath "$fast_dir/zirkona")"
measure plain "$(realpath "$plain_dir/zirkona")"
if cmp -s "$work/fast.result" "$work/plain.result"; then
  echo "the result files of the 3500-point run are identical"
else
  echo "the result files of the 3500-point run differ" >&2
  exit 1
fi
