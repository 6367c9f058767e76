#!/usr/bin/env bash
# Runs the fuzz targets side by side for a bounded time, from the seed corpus, and fails when
# any finds an input that breaks a rule (the input is kept in the build folder and printed).
#
# Usage: fuzz/run.sh BUILD_FOLDER [SECONDS per target, default 60] [extra libFuzzer options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: run.sh BUILD_FOLDER [SECONDS] [options...]}")
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work/seeds"
"$root/fuzz/make_corpus.sh" "$work/seeds"

# Inputs up to 16 KiB reach the line cap. A single input may take a while (a search on huge
# coordinates restarts up to its bound), but not a minute.
targets=(input_fuzz run_fuzz scans_fuzz)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$work/$target/found"
  cp "$work/seeds"/* "$work/$target/corpus/"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=16384 -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$target/found/" "$@" "$work/$target/corpus" \
    > "$work/$target/log.txt" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$work/$target/log.txt" || echo 'no summary')"
  else
    failed=1
    echo "$target FOUND A FAILING INPUT:" >&2
    grep -E 'input path:|whole run:|scans:|ERROR|SUMMARY|Test unit written' "$work/$target/log.txt" >&2 || tail -n 30 "$work/$target/log.txt" >&2
    for found in "$work/$target/found"/*; do
      [[ -f $found ]] && { echo "--- $found (base64):" >&2; base64 "$found" | head -c 20000 >&2; echo >&2; }
    done
  fi
done
exit "$failed"
