#!/usr/bin/env bash
# The 32-bit Windows program: cross-built with MinGW-w64, its tests run under Wine on a virtual
# display, and its runs through winrun compared with the Linux program on generated inputs.
#
# Usage: .ci/steps/windows.sh LINUX_BUILD_OR_PROGRAM [COUNT]
# Leaves the Windows build in build-win (the package step takes its program from there).
set -euo pipefail
linux=${1:?usage: windows.sh LINUX_BUILD_OR_PROGRAM [COUNT]}
[[ -d "$linux" ]] && linux="$linux/zirkona"
linux=$(realpath "$linux")
count=${2:-300}
jobs=$(nproc)
started=$SECONDS
say() { echo "-- $1 (at $((SECONDS - started)) s)"; }

# 1. What it needs: the compilers, Wine with its 32-bit half, a display, locale sources.
packages=(g++-mingw-w64-i686-posix wine wine32:i386 xvfb locales googletest)
source .ci/need.sh
need "${packages[@]}"

# 2. The Windows build, warnings as errors, and the Linux build of the tests that drive it.
say "Windows build"
cmake -S . -B build-win --toolchain cmake/mingw-i686.cmake -DZIRKONA_WERROR=ON > /dev/null
cmake --build build-win -j "$jobs"
for import in $(i686-w64-mingw32-objdump -p build-win/zirkona.exe | awk '/DLL Name/ {print $3}'); do
  case "${import,,}" in
    kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll) ;;
    *) echo "zirkona.exe needs $import: not a static build" >&2; exit 1 ;;
  esac
done
say "the Linux side of the Wine tests"
cmake -S . -B build-wine-host -DZIRKONA_WERROR=ON -DZIRKONA_BENCH=OFF \
  -DZIRKONA_WINDOWS_BUILD="$(realpath build-win)" > /dev/null
cmake --build build-wine-host -j "$jobs" --target wine_e2e_test zirkona

# 3. Under Wine: the unit tests, the whole runs, and the comparison with the Linux program.
say "tests under Wine, then $count generated inputs against $linux"
# A test that Wine itself crashes at start (seen once in many runs, on a test that computes six
# constants) runs a second time; the log still shows the first failure.
tests/under_wine/wine_session.sh bash -c '
  set -euo pipefail
  ctest --test-dir build-win --output-on-failure -j "$1" --repeat until-pass:2
  ctest --test-dir build-wine-host --output-on-failure -j "$1" -R "^Wine"
  tests/under_wine/compare_with_linux.sh "$2" build-win "$3"
' windows-tests "$jobs" "$linux" "$count"

# 4. The cases that depend on what the system reports, again with Wine reporting Windows 7 and
#    Windows 10, under a Japanese locale (code page 932), with UTF-8 as the system's code page (a
#    locale without an ANSI code page of its own) and at 144 pixels per inch, each in a prefix of
#    its own.
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"
localedef -i hi_IN -f UTF-8 "$locales/hi_IN.UTF-8"
win32_cases='^(MainWindow|TaskbarEntry|Boxes|ProgramFile|Win32ResultFile|Win32CodePage|Win32Input)\.'
# The whole runs whose messages hold no text of the system's language nor characters beyond ASCII.
wine_cases='^WineRun\.(TheTypicalFile|ManyRunsAtOnce|TheWindowHasTheDesignSize|AFloatingPointError)'
configuration() {
  local name=$1 setting=$2
  shift 2
  say "under Wine: $name"
  env "$@" tests/under_wine/wine_session.sh bash -c '
    set -euo pipefail
    eval "$1"
    ctest --test-dir build-win --output-on-failure -j "$2" --repeat until-pass:2 -R "$3"
    ctest --test-dir build-wine-host --output-on-failure -j "$2" -R "$4"
  ' "windows-$name" "$setting" "$jobs" "$win32_cases" "$wine_cases"
}
reg_add() { echo "wine reg add '$1' /v $2 /t $3 /d $4 /f > /dev/null 2>&1"; }
configuration "Windows 7" "$(reg_add 'HKCU\Software\Wine' Version REG_SZ win7)"
configuration "Windows 10" "$(reg_add 'HKCU\Software\Wine' Version REG_SZ win10)"
configuration "144 dpi" "$(reg_add 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 144)"
configuration "code page 932" : LOCPATH="$locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
configuration "UTF-8 code page" : LOCPATH="$locales" LANG=hi_IN.UTF-8 LC_ALL=hi_IN.UTF-8
say "Windows checks passed"
