#!/usr/bin/env bash
# The result file and the reader's bounds under attack, beyond what every test run does: the long
# fault sweep (every error of every system call, allocations failing for good, thousands of
# concurrent and killed runs) and the peak memory of the worst inputs against a 3500-point run.
set -euo pipefail
cd "$(dirname "$0")/../.."

# GNU time for the memory figures; util-linux's unshare and setpriv for the mount and user cases.
source .ci/need.sh
need time util-linux

echo "== writer: build"
cmake -S . -B build > /dev/null
cmake --build build -j "$(nproc)" > /dev/null

echo "== writer: the long fault sweep (ctest -C Long -L long)"
ctest --test-dir build -C Long -L long --output-on-failure -j "$(nproc)"

echo "== writer: peak memory of the worst inputs (limit: 6 MiB above a 3500-point run)"
report=$(bench/memory_bound.sh build/zirkona)
echo "$report"
worst_mib=$(awk '/^worst/ {print $2}' <<< "$report")
if awk -v worst="$worst_mib" 'BEGIN {exit !(worst > 6)}'; then
  echo "writer: peak memory ${worst_mib} MiB above the 3500-point run" >&2
  exit 1
fi
