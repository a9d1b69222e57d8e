#!/usr/bin/env bash
# Creates the demo database (the fixture employer) in demo/, then runs the main job of the engine on
# the embedded SQLite default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/release}
mkdir -p "$root/demo"
db="$root/demo/remuvax-demo.sqlite"
rm -f "$db"
"$build_dir/fixtures/remuvax-fixture" sql --dialect sqlite | sqlite3 -bail "$db"
echo "demo database: $db"
"$build_dir/tools/remuvax" version
