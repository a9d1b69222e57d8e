#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; does nothing when all are
# there already.
#
# Usage: scripts/install-deps.sh [build|run|all]   (all by default)
#   build: what configuring and building the tree needs (compilers, headers, libraries);
#   run:   what only running the tests and the demo needs (the ODBC drivers, the MariaDB server and
#          client, the SQLite shell, clang-format and clang-tidy), so that `make test` can install
#          these while it builds.
set -euo pipefail

build_packages=(
  g++ make cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  unixodbc-dev libsqlite3-dev libmariadb-dev
  clang libclang-rt-14-dev
)
run_packages=(
  unixodbc odbcinst libsqliteodbc odbc-mariadb
  mariadb-server mariadb-client sqlite3
  clang-format-14 clang-tidy-14
)

case "${1:-all}" in
  build) packages=("${build_packages[@]}") ;;
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${build_packages[@]}" "${run_packages[@]}") ;;
  *)
    echo "usage: $0 [build|run|all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
