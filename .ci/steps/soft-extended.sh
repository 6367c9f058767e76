#!/usr/bin/env bash
# The software extended type: every test with it forced on x86-64, the aarch64 cross build and its
# tests under qemu-user, and the same result files, messages and exit codes from the hardware
# build, the forced software build and the aarch64 build on generated inputs.
#
# Usage: .ci/steps/soft-extended.sh [Release build folder whose program is the hardware reference;
# without one, that program is built in build-hardware]
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
reference=${1:-}

echo "== soft-extended: packages"
source .ci/need.sh
need cmake g++ g++-aarch64-linux-gnu qemu-user googletest libgtest-dev python3

echo "== soft-extended: the hardware build's program"
if [[ -z $reference || ! -x $reference/zirkona ]]; then
  reference=build-hardware
  cmake -S . -B "$reference" -DZIRKONA_TESTS=OFF -DZIRKONA_BENCH=OFF -DZIRKONA_WERROR=ON > /dev/null
  cmake --build "$reference" --target zirkona -j "$jobs" > /dev/null
fi
if grep -q '^ZIRKONA_SOFT_EXTENDED:BOOL=ON' "$reference/CMakeCache.txt"; then
  echo "$reference is a software build, not the hardware reference" >&2
  exit 1
fi
echo "reference: $reference/zirkona"

echo "== soft-extended: -DZIRKONA_SOFT_EXTENDED=ON, every test but the desktop program's"
# The desktop program shares the core; its own tests run in its step.
cmake -S . -B build-soft -DZIRKONA_SOFT_EXTENDED=ON -DZIRKONA_BENCH=OFF -DZIRKONA_WINDOW=OFF -DZIRKONA_WERROR=ON |
  grep 'Extended arithmetic'
cmake --build build-soft -j "$jobs" > /dev/null
ctest --test-dir build-soft --output-on-failure -j "$jobs"

echo "== soft-extended: aarch64 cross build, every test under qemu-user"
cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DZIRKONA_BENCH=OFF \
  -DZIRKONA_WERROR=ON | grep 'Extended arithmetic'
cmake --build build-aarch64 -j "$jobs" > /dev/null
# A bound per test: qemu-user can hang where the native program cannot.
ctest --test-dir build-aarch64 --output-on-failure -j "$jobs" --timeout 600

echo "== soft-extended: the same files, messages and exit codes on generated inputs"
qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
tests/compare_builds.sh -n 300 "$reference/zirkona" build-soft/zirkona
tests/compare_builds.sh -n 300 "$reference/zirkona" "${qemu[*]} build-aarch64/zirkona"
