#!/usr/bin/env bash
# Runs two builds of the program on the same generated point files and checks that they write
# byte-identical result files, the same messages (standard error) and the same exit codes.
#
# Usage: tests/compare_builds.sh [-n COUNT] [-s SEED] [-k] COMMAND_A COMMAND_B
#
# Each COMMAND is the program with any words that must come before it, as one argument, split at
# blanks (so no blanks inside the words): "build/zirkona",
# "qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/zirkona", "wine build-win/zirkona.exe".
# Words naming existing files are made absolute; each run happens in a folder of its own as
# `COMMAND in.txt out.txt`. COUNT inputs (default 300) come from tests/generate_inputs.py with
# SEED (default 1), and the point files of tests/data are added; -k keeps the work folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
count=300
seed=1
keep=0
while getopts "n:s:k" option; do
  case $option in
    n) count=$OPTARG ;;
    s) seed=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [[ $# -ne 2 ]]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi

# The words of a command, with every word that names a file made absolute.
absolute_words() {
  local word
  for word in $1; do
    if [[ -e $word ]]; then
      printf '%s\n' "$(cd "$(dirname "$word")" && pwd)/$(basename "$word")"
    else
      printf '%s\n' "$word"
    fi
  done
}
mapfile -t command_a < <(absolute_words "$1")
mapfile -t command_b < <(absolute_words "$2")

work=$(mktemp -d)
if [[ $keep -eq 1 ]]; then
  echo "compare_builds: work folder $work"
else
  trap 'rm -rf "$work"' EXIT
fi
mkdir "$work/inputs"
python3 "$here/generate_inputs.py" "$work/inputs" "$count" "$seed"
# The tests' own point sets too (the searches that repeat themselves, the invalid operation).
for fixture in "$here"/data/*.txt; do
  [[ -e $fixture ]] && cp "$fixture" "$work/inputs/fixture-$(basename "$fixture")"
done

# Runs one command on one input in its own folder: out.txt (if written), err.txt, status.txt.
run_one() {
  local folder=$1 input=$2
  shift 2
  mkdir -p "$folder"
  cp "$input" "$folder/in.txt"
  local status=0
  (cd "$folder" && "$@" in.txt out.txt < /dev/null > /dev/null 2> err.txt) || status=$?
  echo "$status" > "$folder/status.txt"
}

same=0
differ=0
for input in "$work"/inputs/*.txt; do
  name=$(basename "$input" .txt)
  run_one "$work/a/$name" "$input" "${command_a[@]}"
  run_one "$work/b/$name" "$input" "${command_b[@]}"
  problems=()
  cmp -s "$work/a/$name/status.txt" "$work/b/$name/status.txt" ||
    problems+=("exit $(cat "$work/a/$name/status.txt") against $(cat "$work/b/$name/status.txt")")
  cmp -s "$work/a/$name/err.txt" "$work/b/$name/err.txt" || problems+=("messages differ")
  if [[ -e $work/a/$name/out.txt || -e $work/b/$name/out.txt ]]; then
    cmp -s "$work/a/$name/out.txt" "$work/b/$name/out.txt" 2> /dev/null || problems+=("result files differ")
  fi
  if [[ ${#problems[@]} -eq 0 ]]; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "compare_builds: $name: ${problems[*]}"
    diff <(cat "$work/a/$name/out.txt" "$work/a/$name/err.txt" 2> /dev/null) \
      <(cat "$work/b/$name/out.txt" "$work/b/$name/err.txt" 2> /dev/null) | head -10 || true
  fi
done

# How the runs ended, for the record: exit codes over all inputs.
echo "compare_builds: exit codes of A: $(cat "$work"/a/*/status.txt | sort | uniq -c | awk '{printf "%s x %s  ", $1, $2}')"
echo "compare_builds: ${1} against ${2}: $same inputs alike, $differ differ"
[[ $differ -eq 0 ]]
