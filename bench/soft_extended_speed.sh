#!/usr/bin/env bash
# Whole-process time of runs on 3500 points with the hardware extended type against the software
# one: the two programs run in turn, many times per input, and the medians and their ratio are
# printed. The inputs: points over a square, points on a circle (every point near the circle, so
# the exact distances are taken far more often), clusters, and points with coordinates near 1e200,
# beyond the fast scans' bounds, where every distance of the pair scan is taken exactly (that run
# ends in a floating-point error, the same in both), and tests/data/cycle_1923_points.txt, whose
# search repeats on circles that pass so near most of its points that the estimate cannot place them.
#
# Usage: bench/soft_extended_speed.sh [hardware program, default build/zirkona]
#                                     [software program, default build-soft/zirkona] [runs, default 101]
set -euo pipefail

hardware=${1:-build/zirkona}
software=${2:-build-soft/zirkona}
runs=${3:-101}
for program in "$hardware" "$software"; do
  if [[ ! -x $program ]]; then
    echo "soft_extended_speed: no program at $program (build it first; the software one with" \
      "-DZIRKONA_SOFT_EXTENDED=ON)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { srand(3500); for (i = 0; i < 3500; i++) printf "%.3f %.3f\n", 1000 * rand(), 1000 * rand() }' \
  > "$work/square.txt"
awk 'BEGIN { srand(7); for (i = 0; i < 3500; i++) { a = 6.283185307179586 * rand();
  printf "%.6f %.6f\n", 1000 * cos(a), 1000 * sin(a) } }' > "$work/circle.txt"
awk 'BEGIN { srand(11); for (i = 0; i < 3500; i++) { c = int(5 * rand());
  printf "%.6f %.6f\n", 100 * c + rand(), 37 * c * c + rand() } }' > "$work/clusters.txt"
awk 'BEGIN { srand(5); for (i = 0; i < 3500; i++) printf "%.0f %.0f\n", 1e200 * rand(), 1e200 * rand() }' \
  > "$work/huge.txt"
cp "$(dirname "$0")/../tests/data/cycle_1923_points.txt" "$work/repeating.txt"

# Runs the two programs alternately `runs` times on one input; prints the median wall times.
cat > "$work/harness.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double run(const char* program, const char* in, const char* out) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stderr);
    execl(program, program, in, out, (char*)NULL);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    fprintf(stderr, "%s %s failed\n", program, in);
    exit(1);
  }
  return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
}

int main(int argc, char** argv) {
  const int runs = atoi(argv[4]);
  double* times[2] = {malloc(sizeof(double) * runs), malloc(sizeof(double) * runs)};
  for (int i = 0; i < runs; ++i) {
    for (int p = 0; p < 2; ++p) times[p][i] = run(argv[1 + p], argv[3], "/dev/null");
  }
  for (int p = 0; p < 2; ++p) qsort(times[p], runs, sizeof(double), by_value);
  printf("%.3f %.3f\n", times[0][runs / 2], times[1][runs / 2]);
  return 0;
}
C
cc -O2 -o "$work/harness" "$work/harness.c"

printf '%-10s %14s %14s %8s\n' input "hardware (ms)" "software (ms)" ratio
for input in square circle clusters huge repeating; do
  read -r hard soft < <("$work/harness" "$hardware" "$software" "$work/$input.txt" "$runs")
  # The same result file and messages from both, or the comparison means nothing.
  rm -f "$work"/*.out
  "$hardware" "$work/$input.txt" "$work/hard.out" 2> "$work/hard.err" || true
  "$software" "$work/$input.txt" "$work/soft.out" 2> "$work/soft.err" || true
  if ! cmp -s "$work/hard.err" "$work/soft.err" || { [[ -e $work/hard.out ]] && ! cmp -s "$work/hard.out" "$work/soft.out"; }; then
    echo "soft_extended_speed: $input: the programs disagree" >&2
    exit 1
  fi
  awk -v i="$input" -v h="$hard" -v s="$soft" 'BEGIN { printf "%-10s %14.3f %14.3f %8.2f\n", i, h, s, s / h }'
done
