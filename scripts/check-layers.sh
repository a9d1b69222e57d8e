#!/usr/bin/env bash
# Fails when a source file under src/ includes a header of a higher subsystem. The subsystems, from
# the bottom up:
#
#   runtime (with runtime/script and runtime/db) < reference < employee < driver
#     < kernel < rules < passes < capi
#
# A file may include headers of its own subsystem and of those below it. Kernel, rules and passes
# sit together above the driver, ordered among themselves: the kernel serves the pay rules and the
# passes and includes neither; the rules may use the kernel but not the passes; the passes may use
# both. The C interface (capi) is above everything, and only it may include the public C header.
#
# Usage: scripts/check-layers.sh [ROOT]   (ROOT: the repository, by default this script's parent)
# Prints one line per offending include and exits 1 when there is one.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The rank of a subsystem; empty when the name is none of them.
rank() {
  case "$1" in
    runtime) echo 0 ;;
    reference) echo 1 ;;
    employee) echo 2 ;;
    driver) echo 3 ;;
    kernel) echo 4 ;;
    rules) echo 5 ;;
    passes) echo 6 ;;
    capi) echo 7 ;;
    *) echo "" ;;
  esac
}

# The subsystem a quoted include names: its first folder, or for a bare name the generated version
# header (runtime), the public C header (capi) or a header next to the including file.
subsystem_of_include() {
  local header="$1" own="$2" dir="$3"
  case "$header" in
    */*) echo "${header%%/*}" ;;
    remuvax_version.h) echo runtime ;;
    remuvax.h) echo capi ;;
    *)
      if [ -f "$dir/$header" ]; then echo "$own"; else echo "?"; fi
      ;;
  esac
}

status=0
while IFS= read -r -d '' file; do
  rel="${file#src/}"
  own="${rel%%/*}"
  own_rank="$(rank "$own")"
  if [ -z "$own_rank" ]; then
    echo "$file: not in a known subsystem folder of src/"
    status=1
    continue
  fi
  while IFS= read -r line; do
    header="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")"
    target="$(subsystem_of_include "$header" "$own" "$(dirname "$file")")"
    target_rank="$(rank "$target")"
    if [ -z "$target_rank" ]; then
      echo "$file: includes \"$header\", which belongs to no subsystem of src/"
      status=1
    elif [ "$target_rank" -gt "$own_rank" ]; then
      echo "$file: includes \"$header\" ($target is above $own)"
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cc' -o -name '*.c' -o -name '*.in' \) -print0 | sort -z)

exit "$status"
