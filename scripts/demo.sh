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

# A small batch: June's payslips of the town hall, queued now and run by the command-line host. The
# archived situation is in it on purpose: the employee test refuses it and the batch goes on.
sqlite3 -bail "$db" <<'SQL'
INSERT INTO QIRGPBATCH (ID, NOM, IDETABLISSEMENT, IDPERIODE, NIVEAULOG, DATEB, HEUREB, STATUT, POURCENT)
  VALUES (3, 'Démonstration', 3, 2606, 1, date('now', 'localtime'), 0, 0, 0);
INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) SELECT 3, ID FROM QIRGPSITU WHERE IDETABLISSEMENT = 3;
SQL
echo
status=0
"$build_dir/tools/remuvax" batch --sqlite "$db" --id 3 || status=$?
sqlite3 -header -column "$db" \
  "SELECT IDSITU, STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = 3 ORDER BY IDSITU"
if [ "$status" -ne 0 ]; then
  echo "demo: the batch did not finish (exit status $status); see the log named above" >&2
fi
