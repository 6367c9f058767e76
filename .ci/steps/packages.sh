#!/usr/bin/env bash
# The Debian packages from a Linux build (and the Windows zip from the Windows build, when there
# is one): lintian finds nothing at all (pedantic and informational tags included), the desktop
# entry is valid, the installed program gives the build's result, its man page renders, what the
# installed README shows and points to is installed beside it, and removing the packages leaves
# nothing behind.
#
# Usage: .ci/steps/packages.sh LINUX_BUILD [WINDOWS_BUILD]
set -euo pipefail
build=$(realpath "${1:?usage: packages.sh LINUX_BUILD [WINDOWS_BUILD]}")
windows=${2:-}
root=$(pwd)
source .ci/need.sh
need lintian desktop-file-utils unzip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && rm -f ./*.deb && cpack -G DEB > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
shopt -s nullglob
debs=("$build"/zirkona*_*.deb "$build"/libzirkona*_*.deb "$build"/python3-zirkona_*.deb)
shopt -u nullglob
echo "packages: $(for deb in "${debs[@]}"; do basename "$deb"; done | tr '\n' ' ')"

for deb in "${debs[@]}"; do
  # As root lintian warns about itself; that line is no finding. Any other line is.
  lintian --allow-root --pedantic --display-info "$deb" 2>&1 | grep -v 'running with root privileges' > "$work/lintian.log" || true
  [[ ! -s $work/lintian.log ]] || { cat "$work/lintian.log"; exit 1; }
done
echo "lintian --pedantic --display-info: nothing to say"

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
if [[ -e /usr/include/zirkona/zirkona.h ]]; then
  cc "$root/examples/library/circle.c" -o "$work/circle" $(pkg-config --cflags --libs zirkona)
  [[ $("$work/circle") == "1.000 0.750 1.250 3" ]]
  echo "a C program builds with pkg-config against the installed library and runs"
fi
if dpkg -s python3-zirkona > /dev/null 2>&1; then
  [[ $(/usr/bin/python3 "$root/examples/library/circle.py") == "1.000 0.750 1.250 3" ]]
  echo "the installed Python module runs the README's example"
fi
for link in $(grep -o '](\(docs\|examples\)/[^)]*)' "$root/README.md" | tr -d '()]' | sort -u); do
  [[ -f /usr/share/doc/zirkona/$link ]] || { echo "the installed README shows $link, which is not installed" >&2; exit 1; }
done
for example in "$root"/examples/*.txt; do
  cmp "$example" "/usr/share/doc/zirkona/examples/$(basename "$example")"
done
echo "the README's pictures and the examples are installed beside it"
for entry in /usr/share/applications/zirkona*.desktop; do
  [[ -e $entry ]] || continue
  desktop-file-validate "$entry"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [[ -f /usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || { echo "no icon $icon for $entry" >&2; exit 1; }
  echo "desktop-file-validate: $(basename "$entry") is valid, its icon installed"
done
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
  # Texts for Windows: every line ends with CR LF.
  for text in README.txt LICENSE.txt; do
    file=$(find "$work/unzipped" -name "$text")
    [[ -n $file ]] || { echo "no $text in the zip" >&2; exit 1; }
    [[ $(grep -c $'\r$' "$file") -eq $(wc -l < "$file") ]] || { echo "$text has lines without CR LF" >&2; exit 1; }
  done
  exe=$(find "$work/unzipped" -name zirkona.exe)
  [[ -x $windows/winrun.exe || -f $windows/winrun.exe ]] || { echo "no winrun.exe in $windows" >&2; exit 1; }
  (cd "$work" && "$root/tests/under_wine/wine_session.sh" wine "$windows/winrun.exe" "$exe" "$root/examples/triangle.txt" zip.txt)
  "$build/zirkona" "$root/examples/triangle.txt" "$work/built.txt"
  cmp "$work/zip.txt" "$work/built.txt"
  echo "the program from the zip writes the build's result"
fi
