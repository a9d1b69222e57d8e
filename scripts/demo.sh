#!/usr/bin/env bash
# The demo: a root folder demo/ holding the SQLite database of the demo's town hall (the fixture
# employer and its demo staff) and the engine's configuration file; two of June's payslips computed
# and written through `remuvax calc`, then June's batch for the whole staff.
#
#   demo/remuvax-demo.sqlite             the database
#   demo/QIRDRAN/BIN32/QIRWWWSRV.INI     [qirpaie] DriverodbcSQLite: the ODBC connection template
#                                        of the "sqlite" driver keyword
#   demo/Qir_Remuvax.log                 the engine's log
#
# REMUVAX_DEMO_DIR names another folder than demo/ (the demo's own test uses one of its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/release}
demo="${REMUVAX_DEMO_DIR:-$root/demo}"
# The command-line host by its full path: the build does not put it on the PATH, and the commands the
# demo prints at its end must run as pasted, from any folder.
cli="$(cd "$build_dir/tools" && pwd)/remuvax"
mkdir -p "$demo/QIRDRAN/BIN32"
db="$demo/remuvax-demo.sqlite"
rm -f "$db"
"$build_dir/fixtures/remuvax-fixture" sql --dialect sqlite --demo | sqlite3 -bail "$db" >/dev/null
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
# The commands printed at the end carry it too.
odbc=""
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  printf '[SQLite3]\nDriver=libsqlite3odbc.so\n' > "$demo/odbcinst.ini"
  export ODBCSYSINI="$demo"
  odbc="ODBCSYSINI=$(printf %q "$demo") "
fi

"$cli" version
echo
# Two payslips of June 2026, the first open period, computed and stored: a civil servant at the
# lowest index (105) and a contract agent paid above the social-security ceiling (111). "¤"
# separates the fields database, user, password and driver.
for situation in 105 111; do
  "$cli" calc --connexion "$db¤rarazo¤rarazo¤sqlite" \
    --situation "$situation" --period 2606 --update
  echo "stored: pay state $(sqlite3 "$db" \
    "SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = $situation AND IDPERIODE = 2606") (2: payslip stored)"
  echo
done

# June's batch of the whole staff (batch 3 of the demo database), run by the command-line host;
# the two payslips above are computed again with it.
status=0
"$cli" batch --sqlite "$db" --id 3 || status=$?
echo
sqlite3 -header -column "$db" <<'SQL'
SELECT B.IDSITU AS situation, P.NOM AS name, B.STATUT AS code, B.MESSAGE AS message,
       printf('%.2f', C.C410) AS gross, printf('%.2f', C.C409) AS ceiling,
       printf('%.2f', Y.C410) AS gross_to_date
  FROM QIRGPBATCHAGENT B
  JOIN QIRGPSITU S ON S.ID = B.IDSITU
  JOIN QIRGPERS P ON P.ID = S.IDPERS
  LEFT JOIN QIRGPCUMUL C ON C.IDSITU = B.IDSITU AND C.IDPERIODE = 2606
  LEFT JOIN QIRGPCUMUL Y ON Y.IDSITU = B.IDSITU AND Y.IDPERIODE = 2600
 WHERE B.IDBATCH = 3
 ORDER BY B.IDSITU;
SQL
# Any other batch the database queues is still waiting: said, with why and what runs it, so that a
# first `remuvax batch` of one's own does not run it unawares.
waiting=$(sqlite3 -separator '|' "$db" \
  "SELECT ID, NOM, DATEB, HEUREB FROM QIRGPBATCH WHERE STATUT = 0 AND (ANNULER IS NULL OR ANNULER <> '1') ORDER BY ID")
if [ -n "$waiting" ]; then
  echo
  while IFS='|' read -r id name dateb heureb; do
    echo "Batch $id \"$name\" is still waiting (STATUT 0, due from ${dateb%% *} at ${heureb}:00): the demo"
    echo "database queues it as an example of a batch another application queues, and the demo does not"
    echo "run it. The next run of the oldest due batch runs it:"
    printf '  %s%q batch --sqlite %q\n' "$odbc" "$cli" "$db"
    echo "To cancel it:"
    printf '  sqlite3 %q "UPDATE QIRGPBATCH SET ANNULER = %s WHERE ID = %s"\n' "$db" "'1'" "$id"
  done <<< "$waiting"
fi
echo
echo "The command-line tool is $cli"
echo "(the README's examples call it remuvax, with its folder on the PATH: see Getting started)."
if [ "$status" -ne 0 ]; then
  echo "demo: the batch did not finish (exit status $status); see the log named above" >&2
  exit "$status"
fi
