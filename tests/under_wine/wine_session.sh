#!/usr/bin/env bash
# Runs a command inside a Wine session of its own: a private Wine prefix, a virtual X display and
# a persistent wineserver, all stopped and removed at the end.
#
#   tests/under_wine/wine_session.sh ctest --test-dir build-win
#
# ZIRKONA_WINEPREFIX, when set, is used (and kept) instead of a fresh prefix: a new one takes a
# few seconds to make.
set -euo pipefail

session=$(mktemp -d "${TMPDIR:-/tmp}/zirkona-wine.XXXXXX")
export WINEPREFIX="${ZIRKONA_WINEPREFIX:-$session/prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install .NET or a browser engine
xvfb_pid=

stop() {
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$session"
}
trap stop EXIT

# 1. A display of our own: Xvfb picks a free number and writes it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$session/display" 2>"$session/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$session/display" ]] && break; sleep 0.1; done
[[ -s "$session/display" ]] || { echo "Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$session/display")"

# 2. One wineserver for every run, started before anything else could start one that ends.
mkdir -p "$WINEPREFIX"
wineserver -p

# 3. The prefix, with windows that need no window manager: managed ones wait for one. The first
#    run hands its pipes to Wine's services, so it writes to /dev/null before a test reads a pipe.
wineboot -i </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1

"$@"
