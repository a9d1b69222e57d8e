#!/usr/bin/env bash
# Fails when a source file under src/ includes a header of a higher subsystem. The subsystems, from
# the bottom up:
#
#   runtime (with runtime/script and runtime/db) < reference < employee < driver
#     < kernel < rules < passes < passes/haut < passes/charges < passes/bas < capi
#
# A file may include headers of its own subsystem and of those below it. Kernel, rules and passes
# sit together above the driver, ordered among themselves: the kernel serves the pay rules and the
# passes and includes neither; the rules may use the kernel but not the passes; the passes may use
# both. The three passes have a folder each, in the order they run: a pass may use what the passes
# share (the files of passes/ itself) and an earlier pass, never a later one. The C interface (capi)
# is above everything, and only it may include the public C header.
#
# Usage: scripts/check-layers.sh [ROOT]   (ROOT: the repository, by default this script's parent)
# Prints one line per offending include and exits 1 when there is one. The includes of the whole
# tree are read by one grep and judged by one awk program.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

files="$(find src -type f \( -name '*.h' -o -name '*.cc' -o -name '*.c' -o -name '*.in' \) | LC_ALL=C sort)"
[ -n "$files" ] || exit 0

{
  printf '%s\n' "$files"
  printf '\001\n'
  printf '%s\n' "$files" | xargs -r -d '\n' grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true
} | LC_ALL=C awk '
BEGIN {
  split("runtime reference employee driver kernel rules passes passes/haut passes/charges passes/bas capi", order, " ")
  for (i = 1; i in order; ++i) rank[order[i]] = i
  pass_folder["haut"] = 1; pass_folder["charges"] = 1; pass_folder["bas"] = 1
  listing = 1
}
# The subsystem of a path below src/ (or of an include): its first folder, or a pass folder.
function unit(path,    n, part) {
  n = split(path, part, "/")
  if (part[1] == "passes" && n > 2 && (part[2] in pass_folder)) return "passes/" part[2]
  return part[1]
}
listing && $0 == "\001" { listing = 0; next }
listing {
  exists[$0] = 1
  if (!(unit(substr($0, 5)) in rank)) { print $0 ": not in a known subsystem folder of src/"; bad = 1 }
  next
}
{
  colon = index($0, ":")
  file = substr($0, 1, colon - 1)
  own = unit(substr(file, 5))
  if (!(own in rank)) next
  header = substr($0, colon + 1)
  sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/, "", header)
  sub(/".*/, "", header)
  if (index(header, "/")) target = unit(header)
  else if (header == "remuvax_version.h") target = "runtime"
  else if (header == "remuvax.h") target = "capi"
  else {
    dir = file
    sub(/\/[^\/]*$/, "", dir)
    target = ((dir "/" header) in exists) ? own : "?"
  }
  if (!(target in rank)) {
    print file ": includes \"" header "\", which belongs to no subsystem of src/"
    bad = 1
  } else if (rank[target] > rank[own]) {
    print file ": includes \"" header "\" (" target " is above " own ")"
    bad = 1
  }
}
END { exit bad ? 1 : 0 }
'
