#!/usr/bin/env bash
# Payslips per second of the demo's batch (1,003 situations, the passes running) on SQLite and on a
# private MariaDB server, measured on the optimised build: builds it when needed, then runs the
# batch benchmark and the floor (the same reads and writes done directly) for engine / floor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/release}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target remuvax_bench
exec "$root/scripts/with-mariadb.sh" "$build_dir/bench/remuvax_bench" --benchmark_filter='BM_Batch|BM_Plancher'
