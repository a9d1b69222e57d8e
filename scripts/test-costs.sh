#!/usr/bin/env bash
# Writes tests/test-costs.txt, the costs a fresh build folder's first test run starts from (the
# longest tests first), from the costs CTest learned in BUILD_DIR (its
# Testing/Temporary/CTestCostData.txt, after a whole `make test` there). Tests of a second or less
# are left out: they cost 0, and run after the others, as before.
#
# Usage: scripts/test-costs.sh [BUILD_DIR]   (build/test by default)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/test}"
data="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$data" ]; then
  echo "$data is missing: run the tests in $build first" >&2
  exit 1
fi
# The tests the build has now: CTest keeps the costs of tests that are gone.
names=$(mktemp)
trap 'rm -f "$names"' EXIT
ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p' >"$names"
# The file's first part, "name runs cost" a line, ends at "---" (the tests that failed follow).
awk 'NR == FNR { known[$1] = 1; next }
     $0 == "---" { exit }
     NF == 3 && $3 > 1 && ($1 in known) { printf "%s 1 %.1f\n", $1, $3 }' "$names" "$data" |
  LC_ALL=C sort -k3,3nr -k1,1 >"$root/tests/test-costs.txt.new"
echo "---" >>"$root/tests/test-costs.txt.new"
mv "$root/tests/test-costs.txt.new" "$root/tests/test-costs.txt"
echo "tests/test-costs.txt: $(($(wc -l <"$root/tests/test-costs.txt") - 1)) tests of more than a second"
