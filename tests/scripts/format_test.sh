#!/usr/bin/env bash
# The format script on a small git tree: --check names what is not formatted and changes nothing,
# the default mode formats it, and a tree with no source is refused rather than passed.
# Usage: format_test.sh FORMAT_SCRIPT
set -euo pipefail

script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

repo="$work/repo"
mkdir -p "$repo/src" "$repo/tests" "$repo/other"
printf 'BasedOnStyle: Google\n' >"$repo/.clang-format"
printf 'int Good() { return 1; }\n' >"$repo/src/good.cc"
printf 'int  Bad( ){return 2;}\n' >"$repo/src/bad.h"
printf 'int  Bad( ){return 3;}\n' >"$repo/tests/bad_test.cc"
# Outside the source folders, and not a C or C++ source: neither is looked at.
printf 'int  Bad( ){return 4;}\n' >"$repo/other/bad.cc"
printf 'int  Bad( ){return 5;}\n' >"$repo/src/notes.txt"
git -C "$repo" init -q
git -C "$repo" add .

before="$(cat "$repo/src/bad.h")"
if out="$("$script" --check "$repo" 2>&1)"; then
  fail "check accepted unformatted files: $out"
else
  expected="2 of 3 sources are not formatted with .clang-format:
  src/bad.h
  tests/bad_test.cc"
  grep -qF "$expected" <<<"$out" || fail "check named other files: $out"
  grep -qF 'Format them with: scripts/format.sh' <<<"$out" || fail "check gave no command: $out"
  [ "$(cat "$repo/src/bad.h")" = "$before" ] || fail "check changed a file"
fi

"$script" "$repo" || fail "formatting failed"
[ "$(cat "$repo/src/bad.h")" = 'int Bad() { return 2; }' ] || fail "not formatted: $(cat "$repo/src/bad.h")"
[ "$(cat "$repo/other/bad.cc")" = 'int  Bad( ){return 4;}' ] || fail "a file outside the folders changed"
out="$("$script" --check "$repo" 2>&1)" || fail "check refused the formatted tree: $out"

# A check that finds nothing to look at must not pass.
empty="$work/empty"
mkdir -p "$empty/src"
cp "$repo/.clang-format" "$empty/"
git -C "$empty" init -q
if out="$("$script" --check "$empty" 2>&1)"; then
  fail "check passed a tree without sources: $out"
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "format script: all cases passed"
