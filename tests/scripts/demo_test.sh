#!/usr/bin/env bash
# The demo run whole in a folder of its own: it ends with status 0 (no payslip of the demo fails or
# carries a report of the engine, or `calc` and `batch` would end it with 6), and it names the
# batch it leaves waiting, with what runs it: a command that runs as pasted, from another folder,
# with no `remuvax` on the PATH.
# Usage: demo_test.sh DEMO_SCRIPT BUILD_DIR
set -euo pipefail

script="$1"
build_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! out="$(REMUVAX_DEMO_DIR="$work" "$script" "$build_dir" 2>&1)"; then
  echo "FAIL: the demo ended with an error:"
  echo "$out"
  exit 1
fi
failures=0
expect() {
  if ! grep -qF -- "$1" <<< "$out"; then
    echo "FAIL: expected \"$1\" in the demo's output"
    failures=$((failures + 1))
  fi
}
expect 'finished (2)'
expect 'computed with errors: 0, refused by the test: 0, failed: 0'
expect 'Batch 2 "Paie de juin 2026" is still waiting (STATUT 0, due from 2026-06-22 at 20:00)'
expect "UPDATE QIRGPBATCH SET ANNULER = '1' WHERE ID = 2"
hint=$(grep -A1 -F 'The next run of the oldest due batch runs it:' <<< "$out" | tail -n 1)
if ! ran="$(cd / && PATH=/usr/bin:/bin bash -c "$hint" 2>&1)"; then
  echo "FAIL: the command the demo prints did not run as pasted: $hint"
  echo "$ran"
  failures=$((failures + 1))
elif ! grep -qF 'Batch 2 "Paie de juin 2026": finished (2)' <<< "$ran"; then
  echo "FAIL: the command the demo prints did not run batch 2: $hint"
  echo "$ran"
  failures=$((failures + 1))
fi
# Every payslip of the demo's batch is recorded clean.
unclean=$(sqlite3 "$work/remuvax-demo.sqlite" \
  "SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = 3 AND NOT (STATUT = 0 AND MESSAGE = 'Calculé')")
if [ "$unclean" != "0" ]; then
  echo "FAIL: $unclean situation(s) of the demo's batch not recorded \"Calculé\""
  failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
  echo "$out"
  exit 1
fi
echo "demo: ok"
