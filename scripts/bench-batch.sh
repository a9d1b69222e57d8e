#!/usr/bin/env bash
# Payslips per second of the demo's batch (1,003 situations, the passes running) on SQLite and on a
# private MariaDB server, measured on the optimised build: builds it when needed, then runs the
# batch benchmark (engine / reference from the same run, the server's requests per payslip), the
# floor (the same reads and writes through the engine's own connection) and four runners on one
# SQLite file and on one server. The machine's load is printed before and after.
#
#   scripts/bench-batch.sh [--history[=SITUATIONS]] [--template=TEMPLATE] [BUILD_DIR]
#
# --history also measures the batch in a database of 50,000 situations (or SITUATIONS), each with
# January to May stored, against the 1,003-situation database. --template gives the engine's
# MariaDB connection template, as the configuration file would ("DRIVER=...;SERVER=$HOST;...").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$root/build/release
for arg in "$@"; do
  case "$arg" in
    --history) export REMUVAX_BENCH_HISTORY=50000 ;;
    --history=*) export REMUVAX_BENCH_HISTORY="${arg#--history=}" ;;
    --template=*) export REMUVAX_BENCH_MARIADB_TEMPLATE="${arg#--template=}" ;;
    -*) echo "bench-batch: unknown option $arg" >&2; exit 2 ;;
    *) build_dir=$arg ;;
  esac
done
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target remuvax_bench
echo "load before: $(uptime)"
status=0
"$root/scripts/with-mariadb.sh" "$build_dir/bench/remuvax_bench" \
  --benchmark_filter='BM_Batch|BM_Plancher|BM_Runners' || status=$?
echo "load after: $(uptime)"
exit "$status"
