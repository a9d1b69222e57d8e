#!/usr/bin/env bash
# June's and July's payslips of one situation started together, as two processes, many times over,
# on an SQLite file and on a private MariaDB server: single payslips (`remuvax calc --update`) and
# batches (a runner on June's batch and one on July's, the same situations). Each pair must end as
# storing the two months in turn ends, or with June refused (-22) and nothing of it written, or
# with one of them failed and nothing of it written; the script counts each outcome, and every
# other result as wrong (printed with its pair). Each pair starts from a fresh copy of the demo's
# database (January to May stored). Not part of `make test`: it takes minutes.
#
#   scripts/two-months-at-once.sh [--pairs N] [--batches N] [--sqlite-only] [BUILD_DIR]
#
# --pairs: single-payslip pairs per database (default 60, the situations in turn); --batches:
# pairs of batch runners per database (default 10, each over the demo's 13 situations).
# BUILD_DIR (default build/release) gets the command line and the fixture program built when
# missing. MariaDB runs under scripts/with-mariadb.sh (started by the script itself).
# Exit status 0 when nothing wrong was found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pairs=60
batches=10
sqlite_only=0
build_dir=$root/build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs=$2; shift ;;
    --batches) batches=$2; shift ;;
    --sqlite-only) sqlite_only=1 ;;
    --inside) inside=$2; shift ;;
    -*) echo "two-months-at-once: unknown option $1" >&2; exit 2 ;;
    *) build_dir=$1 ;;
  esac
  shift
done

june=2606
july=2607
june_batch=3   # the demo's June batch, 101 to 113
july_batch=4   # added: July's batch of the same situations
situations=(101 102 103 104 105 106 107 108 109 110 111 112 113)

if [ -z "${inside:-}" ]; then
  cli=$build_dir/tools/remuvax
  fixture=$build_dir/fixtures/remuvax-fixture
  if [ ! -x "$cli" ] || [ ! -x "$fixture" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build_dir" --target remuvax_cli remuvax_fixture_cli
  fi
  status=0
  "$0" --inside sqlite --pairs "$pairs" --batches "$batches" "$build_dir" || status=1
  if [ "$sqlite_only" = 0 ]; then
    "$root/scripts/with-mariadb.sh" "$0" --inside mariadb --pairs "$pairs" --batches "$batches" \
      "$build_dir" || status=1
  fi
  exit $status
fi

kind=$inside
cli=$build_dir/tools/remuvax
fixture=$build_dir/fixtures/remuvax-fixture
work=$(mktemp -d /tmp/remuvax-two-months.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root" "$work/log"
printf '[SQLite3]\nDriver=libsqlite3odbc.so\n[MySQL ODBC 5.1 Driver]\nDriver=libmaodbc.so\n' \
  >"$work/odbcinst.ini"
: >"$work/odbc.ini"
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini REMUVAX_ROOT=$work/root TEMP=$work/log

# --- The database: a pristine copy of the demo's, with July's batch, and fresh copies of it -----

july_batch_sql="INSERT INTO QIRGPBATCH (ID, NOM, IDETABLISSEMENT, IDPERIODE, NIVEAULOG, DATEB,
  HEUREB, STATUT, ANNULER, POURCENT) SELECT $july_batch, 'Paie de juillet 2026', IDETABLISSEMENT,
  $july, NIVEAULOG, DATEB, HEUREB, 0, NULL, 0 FROM QIRGPBATCH WHERE ID = $june_batch;
  INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) SELECT $july_batch, IDSITU FROM QIRGPBATCHAGENT
  WHERE IDBATCH = $june_batch;"

if [ "$kind" = sqlite ]; then
  "$fixture" sql --dialect sqlite --demo | sqlite3 -bail "$work/pristine.sqlite" >/dev/null
  sqlite3 -bail "$work/pristine.sqlite" "$july_batch_sql"
  sql() { sqlite3 -bail -separator '|' "$work/$1.sqlite" "$2"; }
  fresh() {
    rm -f "$work/$1.sqlite"*
    cp "$work/pristine.sqlite" "$work/$1.sqlite"
  }
  connection() { echo "--sqlite $work/$1.sqlite"; }
  columns() {
    sql pristine "SELECT group_concat(name, ',') FROM pragma_table_info('$1')
      WHERE name NOT IN ('ID', 'ADDDATE', 'CHANGEDATE')"
  }
else
  export REMUVAX_PASSWORD=$REMUVAX_TEST_MARIADB_PASSWORD
  maria() {
    mariadb --no-defaults --batch --skip-column-names -h "$REMUVAX_TEST_MARIADB_HOST" \
      -P "$REMUVAX_TEST_MARIADB_PORT" -u "$REMUVAX_TEST_MARIADB_USER" \
      -p"$REMUVAX_TEST_MARIADB_PASSWORD" "$@"
  }
  prefix=tm$$
  maria -e "CREATE DATABASE ${prefix}_pristine CHARACTER SET utf8mb4"
  "$fixture" sql --dialect mariadb --demo | maria "${prefix}_pristine"
  maria "${prefix}_pristine" -e "$july_batch_sql"
  tables=$(maria -e "SELECT TABLE_NAME FROM information_schema.TABLES
    WHERE TABLE_SCHEMA = '${prefix}_pristine' AND TABLE_TYPE = 'BASE TABLE'")
  sql() { maria "${prefix}_$1" -e "$2" | tr '\t' '|'; }
  fresh() {
    local copy="DROP DATABASE IF EXISTS ${prefix}_$1; CREATE DATABASE ${prefix}_$1 CHARACTER SET utf8mb4;"
    for t in $tables; do
      copy+="CREATE TABLE ${prefix}_$1.$t LIKE ${prefix}_pristine.$t;"
      copy+="INSERT INTO ${prefix}_$1.$t SELECT * FROM ${prefix}_pristine.$t;"
    done
    maria -e "$copy"
  }
  connection() {
    echo "--driver mysql --host $REMUVAX_TEST_MARIADB_HOST --port $REMUVAX_TEST_MARIADB_PORT" \
      "--user $REMUVAX_TEST_MARIADB_USER --base ${prefix}_$1"
  }
  columns() {
    sql pristine "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM
      information_schema.COLUMNS WHERE TABLE_SCHEMA = '${prefix}_pristine' AND TABLE_NAME = '$1'
      AND COLUMN_NAME NOT IN ('ID', 'ADDDATE', 'CHANGEDATE')"
  }
  # The databases go with the private server when the run ends.
fi

# What is stored of situation $2 in database $1: its lines, totals (June, July, month 0), pay
# states, follow-up rows, engine comments and entered variables, every column but the row ids.
declare -A cols
for t in QIRGPLIGNES QIRGPCUMUL QIRXETATPAIE QIRXETATSUIVI QIRGPPACOM QIRGPVARIABLES; do
  cols[$t]=$(columns $t)
done
dump() {
  local db=$1 s=$2 t where
  for t in QIRGPLIGNES QIRGPCUMUL QIRXETATPAIE QIRXETATSUIVI QIRGPPACOM QIRGPVARIABLES; do
    where="IDSITU = $s"
    case $t in
      QIRGPCUMUL) where+=" AND IDPERIODE IN (2600, $june, $july)" ;;
      QIRGPPACOM | QIRGPVARIABLES) ;;
      *) where+=" AND IDPERIODE IN ($june, $july)" ;;
    esac
    sql "$db" "SELECT '$t', ${cols[$t]} FROM $t WHERE $where ORDER BY ${cols[$t]}"
  done
}

# calc DB SITU PERIOD: the exit status, then the code the command printed ("code -22").
calc() {
  local out status=0
  # shellcheck disable=SC2046
  out=$("$cli" calc $(connection "$1") --situation "$2" --period "$3" --update 2>&1 >/dev/null) ||
    status=$?
  echo "$status $(grep -o 'code -[0-9]*' <<<"$out" | head -1 | tr -d ' ')"
}

# --- References: each situation's months stored in turn ------------------------------------------
# jj June then July; l July alone (June refused or failed); l2 July alone once another situation's
# June is stored (in a batch, July's previous month may then be June); j June alone (July failed);
# 0 neither.
declare -A ref
for s in "${situations[@]}"; do
  other=$([ "$s" = 101 ] && echo 102 || echo 101)
  fresh ref
  ref[$s.0]=$(dump ref "$s")
  [ "$(calc ref "$s" $june)" = "0 " ] || { echo "reference: June of $s failed" >&2; exit 1; }
  ref[$s.j]=$(dump ref "$s")
  [ "$(calc ref "$s" $july)" = "0 " ] || { echo "reference: July of $s failed" >&2; exit 1; }
  ref[$s.jj]=$(dump ref "$s")
  fresh ref
  calc ref "$s" $july >/dev/null
  ref[$s.l]=$(dump ref "$s")
  fresh ref
  calc ref "$other" $june >/dev/null
  calc ref "$s" $july >/dev/null
  ref[$s.l2]=$(dump ref "$s")
done

# The outcome of situation $2 in database $1, June and July having ended with the codes $3 and $4
# (0 stored; -22 refused; any other negative code failed), counted for the mode $mode.
declare -A counts
wrong=0
outcome() {
  local db=$1 s=$2 cj=$3 cl=$4 state name=
  state=$(dump "$db" "$s")
  if [ "$cj" = 0 ] && [ "$cl" = 0 ] && [ "$state" = "${ref[$s.jj]}" ]; then
    name="both stored as in turn"
  elif [ "$cj" = -22 ] && [ "$cl" = 0 ] &&
    { [ "$state" = "${ref[$s.l]}" ] || [ "$state" = "${ref[$s.l2]}" ]; }; then
    name="June refused (-22), nothing of it written"
  elif [ "$cj" != 0 ] && [ "$cl" = 0 ] &&
    { [ "$state" = "${ref[$s.l]}" ] || [ "$state" = "${ref[$s.l2]}" ]; }; then
    name="June failed ($cj), nothing of it written"
  elif [ "$cj" = 0 ] && [ "$cl" != 0 ] && [ "$state" = "${ref[$s.j]}" ]; then
    name="July failed ($cl), nothing of it written"
  elif [ "$cj" != 0 ] && [ "$cl" != 0 ] && [ "$state" = "${ref[$s.0]}" ]; then
    name="both failed ($cj, $cl), nothing written"
  else
    name="WRONG"
    wrong=$((wrong + 1))
    echo "wrong: $kind $mode, situation $s, June $cj, July $cl; stored against June then July:" >&2
    diff <(echo "${ref[$s.jj]}") <(echo "$state") | head -20 >&2 || true
  fi
  counts[$mode: $name]=$((${counts[$mode: $name]:-0} + 1))
}

# --- Single payslips: June and July of one situation started together ---------------------------

mode=single
for ((p = 0; p < pairs; p++)); do
  s=${situations[$((p % ${#situations[@]}))]}
  fresh pair
  calc pair "$s" $june >"$work/june" &
  calc pair "$s" $july >"$work/july" &
  wait
  read -r sj cj <"$work/june" || true
  read -r sl cl <"$work/july" || true
  [ "$sj" = 0 ] && cj=0 || cj=${cj#code}
  [ "$sl" = 0 ] && cl=0 || cl=${cl#code}
  outcome pair "$s" "${cj:-?}" "${cl:-?}"
done

# --- Batches: a runner on June's batch and one on July's ----------------------------------------

mode=batch
for ((b = 0; b < batches; b++)); do
  fresh pair
  # shellcheck disable=SC2046
  "$cli" batch $(connection pair) --id $june_batch >/dev/null 2>&1 &
  # shellcheck disable=SC2046
  "$cli" batch $(connection pair) --id $july_batch >/dev/null 2>&1 &
  wait || true
  for s in "${situations[@]}"; do
    cj=$(sql pair "SELECT STATUT FROM QIRGPBATCHAGENT WHERE IDBATCH = $june_batch AND IDSITU = $s")
    cl=$(sql pair "SELECT STATUT FROM QIRGPBATCHAGENT WHERE IDBATCH = $july_batch AND IDSITU = $s")
    outcome pair "$s" "${cj:-?}" "${cl:-?}"
  done
done

echo "$kind: $pairs single-payslip pairs; $batches pairs of batch runners, $((batches * ${#situations[@]})) situation pairs:"
for name in "${!counts[@]}"; do echo "  ${counts[$name]}  $name"; done | sort -k2
echo "  wrong in all: $wrong"
[ "$wrong" = 0 ]
