#!/usr/bin/env bash
# Installs, in one go, the Debian packages that the builds and tests of CI need and that this
# machine lacks. Each step script checks its own again, so a step also runs on its own.
set -euo pipefail
packages=(
  cmake g++ clang libgtest-dev googletest libbenchmark-dev  # the builds and their tests
  libfltk1.3-dev fluid xvfb xdotool x11-utils fonts-liberation fluxbox imagemagick  # the window program
  g++-mingw-w64-i686-posix wine wine32:i386  # the Windows program
  g++-aarch64-linux-gnu qemu-user  # the aarch64 build
  pybind11-dev python3-dev python3-numpy python3-pytest pkgconf libgeos-dev  # the library, its Python module and its peers
  libcgal-dev librsvg2-bin libxml2-utils man-db groff-base lintian locales time util-linux  # peers, pictures, man page, packages, locales
  acl attr passwd  # access lists, user attributes and a test user for the result file's rights
)
source "$(dirname "$0")/need.sh"
need "${packages[@]}"
