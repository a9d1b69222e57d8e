#!/usr/bin/env bash
# Formats the tracked C and C++ sources with clang-format 14 and the settings of .clang-format.
#
# Usage: scripts/format.sh [--fix | --check] [ROOT]
#   --fix    (the default) rewrites every source that is not formatted
#   --check  changes nothing; prints the sources that are not formatted and exits 1 when there is one
# ROOT is the repository, by default this script's parent. The sources are the files of src/,
# tools/, include/, tests/, bench/, fixtures/ and fuzz/ ending in .c, .cc or .h that git tracks
# (every such file there when ROOT is not a git work tree).
#
# Only version 14 is used: another version lays out some constructs differently, and the check
# would then fail on a tree that version 14 formatted.
set -euo pipefail

mode=fix
case "${1:-}" in
  --fix) mode=fix; shift ;;
  --check) mode=check; shift ;;
  -*) echo "usage: $0 [--fix | --check] [ROOT]" >&2; exit 2 ;;
esac
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

clang_format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1 &&
     "$candidate" --version | grep -q 'clang-format version 14\.'; then
    clang_format="$candidate"
    break
  fi
done
if [ -z "$clang_format" ]; then
  echo "clang-format 14 is not installed: run 'make deps' (Debian package clang-format-14)." >&2
  exit 1
fi
# A missing or unreadable .clang-format would otherwise show as every file unformatted.
if [ ! -f .clang-format ] || ! "$clang_format" --style=file --dump-config </dev/null >/dev/null; then
  echo "clang-format cannot read $root/.clang-format" >&2
  exit 1
fi

folders=(src tools include tests bench fixtures fuzz)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z -- "${folders[@]}"; }
else
  list() {
    local existing=() f
    for f in "${folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done
    [ ${#existing[@]} -eq 0 ] || find "${existing[@]}" -type f -print0
  }
fi
mapfile -d '' files < <(list | grep -zE '\.(c|cc|h)$' | LC_ALL=C sort -z)
if [ ${#files[@]} -eq 0 ]; then
  # A check that looked at nothing must not pass.
  echo "no C or C++ source found under ${folders[*]} in $root" >&2
  exit 1
fi

jobs="$(nproc 2>/dev/null || echo 2)"
if [ "$mode" = fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 25 -P "$jobs" "$clang_format" -i
  exit 0
fi

# Each file that clang-format would change is named on a line of its own (short lines written at
# once, so that the parallel runs do not mix them).
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 25 -P "$jobs" sh -c 'for f; do
      "$0" --dry-run -Werror --ferror-limit=1 "$f" >/dev/null 2>&1 || echo "$f"
    done' "$clang_format" | LC_ALL=C sort)
if [ ${#bad[@]} -eq 0 ]; then
  echo "${#files[@]} sources formatted"
  exit 0
fi
echo "${#bad[@]} of ${#files[@]} sources are not formatted with .clang-format:"
printf '  %s\n' "${bad[@]}"
echo "Format them with: scripts/format.sh   (or: $clang_format -i FILE...)"
exit 1
