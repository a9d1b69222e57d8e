#!/usr/bin/env bash
# Runs clang-tidy 14 with the checks of .clang-tidy on every file of src/, tools/ and fixtures/ that
# BUILD_DIR compiles (its compile_commands.json), several at once.
#
# Usage: scripts/tidy.sh BUILD_DIR [JOBS]
#   JOBS: files checked at once, by default the cores.
# Prints the findings of each file that fails and exits 1 when there is one.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [JOBS]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
root="$(cd "$(dirname "$0")/.." && pwd)"

if ! command -v clang-tidy-14 >/dev/null 2>&1; then
  echo "clang-tidy 14 is not installed: 'make tidy' installs it (Debian package clang-tidy-14)." >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json is missing: configure the build with CMake first." >&2
  exit 1
fi

# CMake writes one "file" entry a line.
mapfile -t files < <(grep -oE '"file": *"[^"]+"' "$build/compile_commands.json" |
  sed -E 's/^"file": *"(.*)"$/\1/' | grep -E "^$root/(src|tools|fixtures)/" | LC_ALL=C sort -u)
if [ ${#files[@]} -eq 0 ]; then
  echo "$build compiles no file of src/, tools/ or fixtures/ of $root" >&2
  exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# Each file's findings go to a file of their own, named after it, when clang-tidy fails on it. A
# warning option that only g++ knows (the build may be a g++ one) is not a finding.
printf '%s\n' "${files[@]}" | xargs -d '\n' -P "$jobs" -I{} sh -c '
  log="$2/$(echo "$3" | tr / _)"
  "$0" -p "$1" --quiet --extra-arg=-Wno-unknown-warning-option "$3" >"$log" 2>&1 ||
    echo "$3" >>"$log.failed"
  [ -f "$log.failed" ] || rm -f "$log"' clang-tidy-14 "$build" "$out" {}

failed=0
for f in "${files[@]}"; do
  log="$out/$(echo "$f" | tr / _)"
  if [ -f "$log.failed" ]; then
    failed=$((failed + 1))
    echo "== ${f#"$root"/}"
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" || true
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "clang-tidy: $failed of ${#files[@]} files fail the checks of .clang-tidy"
  echo "Check one again with: clang-tidy-14 -p ${build#"$root"/} FILE"
  exit 1
fi
echo "clang-tidy: ${#files[@]} files pass the checks of .clang-tidy"
