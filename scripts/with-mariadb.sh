#!/usr/bin/env bash
# Runs a command with two private MariaDB servers, each with a fresh data folder in a temporary
# directory, on 127.0.0.1 and a free port, with a user that may create databases:
# - the shared one, started with lower_case_table_names=1; its coordinates reach the command through
#   REMUVAX_TEST_MARIADB_*;
# - a stock one, with lower_case_table_names=0 (the default on Linux: table names compared with
#   their case), for the tests that check the engine on such a server; its port and socket are
#   REMUVAX_TEST_MARIADB_CS_PORT and REMUVAX_TEST_MARIADB_CS_SOCKET, the rest as the shared one's.
# Both servers are stopped and their folder removed at the end, whatever the outcome. The command's
# exit status is returned.
set -uo pipefail

dir=$(mktemp -d /tmp/remuvax-mariadb.XXXXXX)
user_name=$(id -un)

stop_server() {
  local d=$1
  if [ -f "$d/pid" ]; then
    mariadb-admin --no-defaults --socket="$d/sock" -uroot shutdown >/dev/null 2>&1 || \
      kill "$(cat "$d/pid")" >/dev/null 2>&1 || true
    for _ in $(seq 100); do [ -f "$d/pid" ] || break; sleep 0.1; done
  fi
}
stop_servers() {
  stop_server "$dir/shared"
  stop_server "$dir/stock"
  rm -rf "$dir"
}
trap stop_servers EXIT

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The system tables of a server in folder $1. Its temporary tables live in its own folder, from the
# install on: a shared /tmp may be cleaned by other programs while a test runs, and a lost temporary
# file fails the statement (or the install) that uses it.
install_server() {
  local d=$1
  mkdir -p "$d/tmp"
  mariadb-install-db --no-defaults --datadir="$d/data" --user="$user_name" \
    --auth-root-authentication-method=normal --skip-test-db --tmpdir="$d/tmp" >"$d/install.log" 2>&1
}

# Starts the server of folder $1 with lower_case_table_names=$2 on a free port, written to $1/port,
# and creates the tests' user and database.
start_server() {
  local d=$1 case_setting=$2 started=0 port
  for attempt in $(seq 20); do
    port=$((30000 + (RANDOM % 20000)))
    port_free "$port" || continue
    mariadbd --no-defaults --datadir="$d/data" --socket="$d/sock" --port="$port" \
      --bind-address=127.0.0.1 --user="$user_name" --pid-file="$d/pid" --tmpdir="$d/tmp" \
      --log-error="$d/error.log" --skip-log-bin --innodb-buffer-pool-size=64M \
      --lower-case-table-names="$case_setting" --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_unicode_ci \
      --sql-mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION \
      --max-connections=500 --innodb-flush-log-at-trx-commit=2 &
    local pid=$!
    for _ in $(seq 150); do
      if mariadb-admin --no-defaults --socket="$d/sock" -uroot ping >/dev/null 2>&1; then
        started=1
        break
      fi
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      sleep 0.1
    done
    [ "$started" = 1 ] && break
    echo "with-mariadb: server did not start on port $port (attempt $attempt)" >&2
  done
  if [ "$started" != 1 ]; then
    echo "with-mariadb: the MariaDB server could not start:" >&2
    cat "$d/error.log" >&2 || true
    return 1
  fi
  echo "$port" >"$d/port"
  mariadb --no-defaults --socket="$d/sock" -uroot <<SQL
CREATE USER 'remuvax'@'127.0.0.1' IDENTIFIED BY 'remuvax';
CREATE USER 'remuvax'@'localhost' IDENTIFIED BY 'remuvax';
GRANT ALL ON *.* TO 'remuvax'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL ON *.* TO 'remuvax'@'localhost' WITH GRANT OPTION;
CREATE DATABASE remuvax CHARACTER SET utf8mb4;
SQL
}

# The two installs run side by side; the servers start one after the other, so that two random
# ports never race for the same number.
install_server "$dir/shared" & shared_install=$!
install_server "$dir/stock" & stock_install=$!
for install in "$shared_install:$dir/shared" "$stock_install:$dir/stock"; do
  if ! wait "${install%%:*}"; then
    echo "with-mariadb: mariadb-install-db failed:" >&2
    cat "${install#*:}/install.log" >&2
    exit 1
  fi
done
start_server "$dir/shared" 1 || exit 1
start_server "$dir/stock" 0 || exit 1

export REMUVAX_TEST_MARIADB_HOST=127.0.0.1
export REMUVAX_TEST_MARIADB_PORT="$(cat "$dir/shared/port")"
export REMUVAX_TEST_MARIADB_USER=remuvax
export REMUVAX_TEST_MARIADB_PASSWORD=remuvax
export REMUVAX_TEST_MARIADB_DATABASE=remuvax
export REMUVAX_TEST_MARIADB_SOCKET="$dir/shared/sock"
export REMUVAX_TEST_MARIADB_CS_PORT="$(cat "$dir/stock/port")"
export REMUVAX_TEST_MARIADB_CS_SOCKET="$dir/stock/sock"

"$@"
