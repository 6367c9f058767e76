#!/usr/bin/env bash
# Takes the screenshots of the desktop program under a private X server with a window manager
# (fluxbox, which offers for each window what its hints allow, in the frame's buttons too), so that
# frames and captions show: docs/window.png (the main window while a run waits for its input),
# docs/window-box.png (a message box over it) and docs/window-error.png (the error box). Needs Xvfb,
# fluxbox, xdotool, x11-utils and ImageMagick's import.   docs/screenshots.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: docs/screenshots.sh BUILD}
program="$(cd "$build" && pwd)/zirkona.window"
fluxbox=$(command -v fluxbox) || { echo "fluxbox is not installed (package fluxbox)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
manager_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null || true
  # fluxbox can hang in its own handler of SIGTERM, and keeps nothing worth an orderly end.
  [ -n "$manager_pid" ] && kill -KILL "$manager_pid" 2> /dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
read -r -t 30 number < "$work/display"
export DISPLAY=":$number"
# A plain style without its background (whose setter reports a failure in a window of its own), no
# toolbar, no menus or keys of the user's; in ~/.fluxbox, where fluxbox reads them before -rc's.
mkdir -p "$work/home/.fluxbox"
echo "background: none" > "$work/home/.fluxbox/overlay"
cat > "$work/home/.fluxbox/init" << 'EOF'
session.configVersion: 13
session.screen0.toolbar.visible: false
session.screen0.rootCommand:
session.styleFile: /usr/share/fluxbox/styles/Emerge
session.menuFile: /dev/null
session.keyFile: /dev/null
session.appsFile: /dev/null
EOF
HOME="$work/home" "$fluxbox" -rc "$work/home/.fluxbox/init" > /dev/null 2>&1 &
manager_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
  sleep 0.05
done

source docs/screen_area.sh

# Waits until the program shows `count` windows; prints their ids, lowest first.
windows_of() {
  local count=$1 ids
  for _ in $(seq 1 300); do
    ids=$(xdotool search --onlyvisible --pid "$program_pid" 2> /dev/null || true)
    if [ "$(printf '%s\n' "$ids" | grep -c .)" -ge "$count" ]; then
      printf '%s\n' "$ids"
      return
    fi
    sleep 0.05
  done
  echo "the program showed no $count windows" >&2
  exit 1
}

# 1. The main window, held open by a run that waits for a pipe.
mkfifo "$work/points"
(cd "$work" && exec "$program" points result.txt) &
program_pid=$!
main=$(windows_of 1)
sleep 0.3  # let it paint
import -window root -crop "$(area_around "$main")" docs/window.png
printf '0 0\n2 0\n1 2\n' > "$work/points"
wait "$program_pid" || true

# 2. A message box over it: a rejected line, with characters that a toolkit might take as markup.
printf '0 0\n1@&%%;2\n' > "$work/rejected.txt"
(cd "$work" && exec "$program" rejected.txt result.txt) &
program_pid=$!
mapfile -t shown < <(windows_of 2)
sleep 0.3
import -window root -crop "$(area_around "${shown[@]}")" docs/window-box.png
xdotool windowfocus --sync "${shown[1]}" key Return
wait "$program_pid" || true

# 3. The error box for an input that does not exist (a name that says nothing about this machine).
(cd / && exec "$program" /points/missing.txt "$work/result.txt") &
program_pid=$!
mapfile -t shown < <(windows_of 2)
sleep 0.3
import -window root -crop "$(area_around "${shown[@]}")" docs/window-error.png
kill "$program_pid"
wait "$program_pid" 2> /dev/null || true
program_pid=""
echo "wrote docs/window.png docs/window-box.png docs/window-error.png"
