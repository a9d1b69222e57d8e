#!/usr/bin/env bash
# Runs the main job of the engine on the embedded SQLite default.
set -euo pipefail
build_dir=${1:-build/release}
"$build_dir/tools/remuvax" version
