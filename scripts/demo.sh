#!/usr/bin/env bash
# The demo: a root folder demo/ holding the SQLite database of the fixture employer and the
# engine's configuration file, then one payslip computed and written through `remuvax calc`.
#
#   demo/remuvax-demo.sqlite             the database
#   demo/QIRDRAN/BIN32/QIRWWWSRV.INI     [qirpaie] DriverodbcSQLite: the ODBC connection template
#                                        of the "sqlite" driver keyword
#   demo/Qir_Remuvax.log                 the engine's log
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/release}
demo="$root/demo"
mkdir -p "$demo/QIRDRAN/BIN32"
db="$demo/remuvax-demo.sqlite"
rm -f "$db"
"$build_dir/fixtures/remuvax-fixture" sql --dialect sqlite | sqlite3 -bail "$db"
echo "demo database: $db"

# The engine reads its configuration under REMUVAX_ROOT, the folder that stands for the drive root
# of the original paths. The "sqlite" keyword has this template by default; the file shows where a
# site changes it (another driver name, options).
cat > "$demo/QIRDRAN/BIN32/QIRWWWSRV.INI" <<'EOF'
[qirpaie]
DriverodbcSQLite=DRIVER=SQLite3;DATABASE=$BD;NoCreat=1
EOF
export REMUVAX_ROOT="$demo"
export TEMP="$demo"

# Without the SQLite3 ODBC driver in the machine's driver list, use a list of the demo's own.
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  printf '[SQLite3]\nDriver=libsqlite3odbc.so\n' > "$demo/odbcinst.ini"
  export ODBCSYSINI="$demo"
fi

"$build_dir/tools/remuvax" version
echo
# Situation 101 (full-time civil servant) in June 2026, the first open period; "¤" separates
# the fields database, user, password and driver.
"$build_dir/tools/remuvax" calc --connexion "$db¤rarazo¤rarazo¤sqlite" \
  --situation 101 --period 2606 --update
echo
echo "stored: pay state $(sqlite3 "$db" \
  "SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = 101 AND IDPERIODE = 2606") (2: payslip stored)"
echo
echo "The same payslip as the delimited texts a host reads (preview, nothing written):"
"$build_dir/tools/remuvax" calc --sqlite "$db" --situation 101 --period 2606 --strings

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
  exit "$status"
fi
