#!/usr/bin/env bash
# The desktop program's prerequisites: installs what is missing and checks that an X server of our
# own starts and that the font resolves. Called before the builds, it leaves the desktop tests to
# the normal ctest runs (the release build and the sanitizer build both build zirkona.window once
# FLTK is there, and every desktop test starts its own Xvfb). Given build folders as arguments, it
# runs their desktop tests itself too: .ci/steps/window.sh build build-asan
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(libfltk1.3-dev fluid xvfb xdotool x11-utils fonts-liberation fontconfig fluxbox)

echo "== Desktop program: packages"
source .ci/need.sh
need "${packages[@]}"

echo "== Desktop program: an X server of our own"
fifo_dir=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
  fi
  rm -rf "$fifo_dir"
}
trap cleanup EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$fifo_dir/display" 2> /dev/null &
xvfb_pid=$!
if ! read -r -t 30 number < "$fifo_dir/display"; then
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$number" xdpyinfo | grep -E '^  dimensions:' || { echo "no client could connect to Xvfb" >&2; exit 1; }
kill "$xvfb_pid"
wait "$xvfb_pid" 2> /dev/null || true
xvfb_pid=""
echo "Xvfb started on :$number and stopped"

echo "== Desktop program: the font"
font=$(fc-match -f '%{family[0]}\n' Arial)
echo "Arial resolves to: $font"
case "$font" in
  Arial | "Liberation Sans") ;;
  *) echo "neither Arial nor Liberation Sans is installed" >&2; exit 1 ;;
esac

for build in "$@"; do
  echo "== Desktop tests in $build"
  if [ ! -x "$build/zirkona.window" ]; then
    echo "$build has no zirkona.window: was FLTK found when it was configured?" >&2
    exit 1
  fi
  ASAN_OPTIONS=detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$build" --output-on-failure -L desktop -j 4
done
