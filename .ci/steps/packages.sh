#!/usr/bin/env bash
# The Debian packages from a Linux build (and the Windows zip from the Windows build, when there
# is one): lintian finds no errors, and the installed program gives the build's result, its man
# page renders, and removing the package leaves nothing behind.
#
# Usage: .ci/steps/packages.sh LINUX_BUILD [WINDOWS_BUILD]
set -euo pipefail
build=$(realpath "${1:?usage: packages.sh LINUX_BUILD [WINDOWS_BUILD]}")
windows=${2:-}
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && rm -f ./*.deb && cpack -G DEB > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
debs=("$build"/zirkona*_*.deb)
echo "packages: $(cd "$build" && ls zirkona*_*.deb | tr '\n' ' ')"

for deb in "${debs[@]}"; do
  # As root lintian warns about itself; that line is no finding.
  lintian --allow-root --fail-on error "$deb" | grep -v 'running with root privileges' || true
  lintian --allow-root --fail-on error "$deb" > /dev/null
done

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
files=$(dpkg -L "${names[@]}" | while read -r path; do [[ -d $path ]] || echo "$path"; done)
for name in "${names[@]}"; do echo "installed $name: $(dpkg -L "$name" | grep /bin/ | tr '\n' ' ')"; done
for example in "$root"/examples/*.txt; do
  /usr/bin/zirkona "$example" "$work/installed.txt" 2> "$work/installed.err" || true
  "$build/zirkona" "$example" "$work/built.txt" 2> "$work/built.err" || true
  cmp "$work/installed.txt" "$work/built.txt"
  cmp "$work/installed.err" "$work/built.err"
done
echo "the installed program writes the build's results on every example"
if [[ -e /usr/share/man/man1/zirkona.1.gz ]]; then
  MANWIDTH=80 man zirkona 2> "$work/man.err" | head -5
  [[ ! -s $work/man.err ]] || { cat "$work/man.err"; exit 1; }
fi
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq "${names[@]}" > /dev/null
for file in $files; do
  [[ ! -e $file ]] || { echo "left after removal: $file" >&2; exit 1; }
done
echo "removed, nothing left"

if [[ -n $windows ]]; then
  windows=$(realpath "$windows")
  (cd "$windows" && rm -f ./*.zip && cpack -G ZIP > "$work/cpack-win.log") || { cat "$work/cpack-win.log"; exit 1; }
  zip=$(ls "$windows"/zirkona-*-win32.zip)
  echo "zip: $(basename "$zip"): $(unzip -Z1 "$zip" | tr '\n' ' ')"
  unzip -q "$zip" -d "$work/unzipped"
  exe=$(find "$work/unzipped" -name zirkona.exe)
  [[ -x $windows/winrun.exe || -f $windows/winrun.exe ]] || { echo "no winrun.exe in $windows" >&2; exit 1; }
  (cd "$work" && "$root/tests/under_wine/wine_session.sh" wine "$windows/winrun.exe" "$exe" "$root/examples/triangle.txt" zip.txt)
  "$build/zirkona" "$root/examples/triangle.txt" "$work/built.txt"
  cmp "$work/zip.txt" "$work/built.txt"
  echo "the program from the zip writes the build's result"
fi
