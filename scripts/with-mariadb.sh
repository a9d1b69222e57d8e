#!/usr/bin/env bash
# Runs a command with a private MariaDB server: a fresh data folder in a temporary directory, the
# server on 127.0.0.1 and a free port, a user that may create databases. The server's coordinates
# reach the command through REMUVAX_TEST_MARIADB_*; the server is stopped and its folder removed at
# the end, whatever the outcome. The command's exit status is returned.
set -uo pipefail

dir=$(mktemp -d /tmp/remuvax-mariadb.XXXXXX)
user_name=$(id -un)
sock="$dir/sock"

stop_server() {
  if [ -f "$dir/pid" ]; then
    mariadb-admin --no-defaults --socket="$sock" -uroot shutdown >/dev/null 2>&1 || \
      kill "$(cat "$dir/pid")" >/dev/null 2>&1 || true
    for _ in $(seq 100); do [ -f "$dir/pid" ] || break; sleep 0.1; done
  fi
  rm -rf "$dir"
}
trap stop_server EXIT

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The server's temporary tables live in its own folder, from the install on: a shared /tmp may be
# cleaned by other programs while a test runs, and a lost temporary file fails the statement (or
# the install) that uses it.
mkdir -p "$dir/tmp"

mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user_name" \
  --auth-root-authentication-method=normal --skip-test-db --tmpdir="$dir/tmp" >"$dir/install.log" 2>&1 || {
  echo "with-mariadb: mariadb-install-db failed:" >&2
  cat "$dir/install.log" >&2
  exit 1
}

started=0
for attempt in $(seq 20); do
  port=$((30000 + (RANDOM % 20000)))
  port_free "$port" || continue
  mariadbd --no-defaults --datadir="$dir/data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 --user="$user_name" --pid-file="$dir/pid" --tmpdir="$dir/tmp" \
    --log-error="$dir/error.log" --skip-log-bin --innodb-buffer-pool-size=64M \
    --lower-case-table-names=1 --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --sql-mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION \
    --max-connections=500 --innodb-flush-log-at-trx-commit=2 &
  for _ in $(seq 150); do
    if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
      started=1
      break
    fi
    if ! kill -0 $! 2>/dev/null; then break; fi
    sleep 0.1
  done
  [ "$started" = 1 ] && break
  echo "with-mariadb: server did not start on port $port (attempt $attempt)" >&2
done
if [ "$started" != 1 ]; then
  echo "with-mariadb: the MariaDB server could not start:" >&2
  cat "$dir/error.log" >&2 || true
  exit 1
fi

mariadb --no-defaults --socket="$sock" -uroot <<SQL
CREATE USER 'remuvax'@'127.0.0.1' IDENTIFIED BY 'remuvax';
CREATE USER 'remuvax'@'localhost' IDENTIFIED BY 'remuvax';
GRANT ALL ON *.* TO 'remuvax'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL ON *.* TO 'remuvax'@'localhost' WITH GRANT OPTION;
CREATE DATABASE remuvax CHARACTER SET utf8mb4;
SQL

export REMUVAX_TEST_MARIADB_HOST=127.0.0.1
export REMUVAX_TEST_MARIADB_PORT="$port"
export REMUVAX_TEST_MARIADB_USER=remuvax
export REMUVAX_TEST_MARIADB_PASSWORD=remuvax
export REMUVAX_TEST_MARIADB_DATABASE=remuvax
export REMUVAX_TEST_MARIADB_SOCKET="$sock"

"$@"
