#!/usr/bin/env bash
# Wall time and peak memory of whole runs of the desktop program against the console program, on a
# private X server: a file of 3 points and a generated file of 3500 points, runs alternating between
# the two programs, each figure the median of many runs. The window program's run includes opening
# the display, showing, painting and closing its window.
#
# Usage: bench/window_run.sh [build dir, default build] [runs, default 100]
set -euo pipefail

build=${1:-build}
runs=${2:-100}
for program in zirkona zirkona.window; do
  if [[ ! -x $build/$program ]]; then
    echo "window_run: no program at $build/$program (build it first, with FLTK installed)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
read -r -t 30 number < "$work/display"
export DISPLAY=":$number"

printf '0 0\n2 0\n1 2\n' > "$work/small.txt"
awk 'BEGIN { srand(3500); for (i = 0; i < 3500; i++) printf "%.3f %.3f\n", 1000 * rand(), 1000 * rand() }' \
  > "$work/large.txt"

# The harness: per input, alternates a run of each program `runs` times and prints the median wall
# time and the largest peak resident memory of each. Runs are forked from this small process, so a
# peak belongs to the program.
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
  const char* console = argv[1];
  const char* window = argv[2];
  const char* in = argv[3];
  const char* out = argv[4];
  const int runs = atoi(argv[5]);
  double* console_ms = malloc(sizeof(double) * runs);
  double* window_ms = malloc(sizeof(double) * runs);
  long console_peak = 0, window_peak = 0;
  for (int k = 0; k < 5; ++k) {  /* warm the caches, the font library's among them */
    run(console, in, out, &console_peak);
    run(window, in, out, &window_peak);
  }
  for (int k = 0; k < runs; ++k) {
    console_ms[k] = run(console, in, out, &console_peak);
    window_ms[k] = run(window, in, out, &window_peak);
  }
  qsort(console_ms, runs, sizeof(double), by_value);
  qsort(window_ms, runs, sizeof(double), by_value);
  printf("%.4f %ld %.4f %ld\n", console_ms[runs / 2], console_peak, window_ms[runs / 2], window_peak);
  return 0;
}
C
cc -O2 -o "$work/harness" "$work/harness.c"

console=$(realpath "$build/zirkona")
window=$(realpath "$build/zirkona.window")
printf 'console %s against window %s, median of %d runs each\n' "$console" "$window" "$runs"
for input in small large; do
  figures=$("$work/harness" "$console" "$window" "$work/$input.txt" "$work/out.txt" "$runs")
  "$console" "$work/$input.txt" "$work/console.result"
  "$window" "$work/$input.txt" "$work/window.result"
  cmp -s "$work/console.result" "$work/window.result" || { echo "the result files of $input differ" >&2; exit 1; }
  awk -v name="$input" '{
    printf "  %-6s console %8.3f ms  max RSS %6.2f MiB | window %8.3f ms  max RSS %6.2f MiB | ratio %5.2f  %+6.2f MiB\n",
      name, $1, $2 / 1024, $3, $4 / 1024, $3 / $1, ($4 - $2) / 1024
  }' <<< "$figures"
done
echo "the result files of both programs are identical"
