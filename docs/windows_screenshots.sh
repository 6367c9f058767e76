#!/usr/bin/env bash
# Takes the screenshots of the Windows program under Wine with a window manager (openbox), so that
# frames and captions show: docs/windows-144dpi.png (a message box over the main window at 144
# pixels per inch) and docs/windows-932.png (a box under a Japanese locale, code page 932, showing
# a character read from Shift-JIS bytes). Needs wine, Xvfb, openbox, xdotool, x11-utils,
# ImageMagick's import, and a Japanese font (fonts-ipafont-gothic) for the second picture.
#
#   docs/windows_screenshots.sh BUILD-WIN
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(cd "${1:?usage: docs/windows_screenshots.sh BUILD-WIN}" && pwd)/zirkona.exe"

work=$(mktemp -d)
xvfb_pid=""
manager_pid=""
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2> /dev/null || true
  [ -n "$manager_pid" ] && kill "$manager_pid" 2> /dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
read -r -t 30 number < "$work/display"
export DISPLAY=":$number" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
openbox > /dev/null 2>&1 &
manager_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
  sleep 0.05
done

# The visible windows named Zirkona or zirkona, leaving out the application's window of one pixel
# that Wine keeps for the taskbar.
shown_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '^[Zz]irkona$' 2> /dev/null || true); do
    [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" -gt 1 ] && echo "$id"
  done
}

source docs/screen_area.sh

# The screen's rectangle around the main window and the box and their frames; waits until both
# are shown.
area_of_window_and_box() {
  local ids=()
  for _ in $(seq 1 600); do
    mapfile -t ids < <(shown_windows)
    [ "${#ids[@]}" -ge 2 ] && break
    sleep 0.05
  done
  [ "${#ids[@]}" -ge 2 ] || { echo "the program showed no window and box" >&2; exit 1; }
  sleep 0.5 # let them paint
  area_around "${ids[@]}"
}

# Runs the program on the given input in a fresh prefix and takes the picture of its window and
# box; the environment after the picture's name is the run's.
shoot() {
  local picture=$1 points=$2
  shift 2
  WINEPREFIX="$work/prefix" wineserver -k 2> /dev/null || true
  rm -rf "$work/prefix"
  env "$@" WINEPREFIX="$work/prefix" wineboot -i < /dev/null > /dev/null 2>&1
  [ -z "${LOG_PIXELS:-}" ] || WINEPREFIX="$work/prefix" wine reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$LOG_PIXELS" /f < /dev/null > /dev/null 2>&1
  (cd "$work" && exec env "$@" WINEPREFIX="$work/prefix" wine "$program" "$points" result.txt \
    < /dev/null > /dev/null 2>&1) &
  local run=$!
  import -window root -crop "$(area_of_window_and_box)" "$picture"
  WINEPREFIX="$work/prefix" wineserver -k 2> /dev/null || true
  wait "$run" 2> /dev/null || true
}

# 1. At 144 pixels per inch: the window scaled to 485x254, a rejected line in the box.
printf '0;0\n1;2\n' > "$work/rejected.txt"
LOG_PIXELS=144 shoot docs/windows-144dpi.png rejected.txt LANG=C.UTF-8
unset LOG_PIXELS

# 2. In code page 932: the bytes 93 5F are the character for "point", shown whole in the box.
locales="$work/locales"
mkdir -p "$locales"
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"
printf '0 0\n1 \x93\x5f\n' > "$work/shift_jis.txt"
shoot docs/windows-932.png shift_jis.txt LOCPATH="$locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
echo "wrote docs/windows-144dpi.png docs/windows-932.png"
