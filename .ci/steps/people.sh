#!/usr/bin/env bash
# What the users' side needs checked for real, not skipped: the result file's full stop under
# locales whose separator is a comma or lies outside the code page (built by localedef from the
# locale sources), the man page, the picture read back as XML and rendered to PNG, and every
# recipe of the README run on its sample file (the projection one with PROJ's cs2cs).
#
# Usage: .ci/steps/people.sh BUILD
set -euo pipefail
build=$(realpath "${1:?usage: people.sh BUILD}")

# The locale sources come with `locales`, which a minimal system lacks; the tests skip without them.
packages=(locales groff-base man-db libxml2-utils librsvg2-bin proj-bin)
source .ci/need.sh
need "${packages[@]}"

# Each check must run: a skipped test here is a failure.
check() {
  local binary=$1 filter=$2 what=$3 log
  log=$("$build/tests/$binary" --gtest_filter="$filter" 2>&1) || { echo "$log"; exit 1; }
  if grep -q '\[  SKIPPED \]' <<< "$log"; then
    echo "$log" >&2
    echo "skipped: $what" >&2
    exit 1
  fi
  echo "checked: $what ($(grep -c '^\[       OK \]' <<< "$log") tests)"
}
check e2e/e2e_test 'Writer.EveryLocaleStillWritesFullStops' 'full stops under a comma locale and ps_AF'
check install/install_test 'ManPage.*' 'the man page renders without a warning and explains every message'
check plot/plot_test 'Plot.*' 'the pictures parse as XML and render to PNG'
check install/install_test 'Recipes.*' "the README's recipes on their samples, as in the man page"

MANWIDTH=80 man --warnings -l zirkona.1 2>&1 > /dev/null | { ! grep .; } || { echo "man warns about zirkona.1" >&2; exit 1; }
echo "checked: man ./zirkona.1 renders without a warning"
