#!/usr/bin/env bash
# Installs the Debian packages of the sets named (every set by default); does nothing when all are
# there already.
#
# Usage: scripts/install-deps.sh [SET...]
#   build:      what configuring and building the release tree needs (`make demo`): compilers,
#               headers and libraries, the benchmarks' included (Google Benchmark, the MariaDB
#               client library its reference store writes through);
#   demo:       what the demo runs on: the SQLite ODBC driver, the ODBC driver list's tool and the
#               SQLite shell;
#   test-build: what the tests' build adds (`make test`): GoogleTest, and clang with its libFuzzer
#               for the fuzz target;
#   test-run:   what only running the tests needs (the demo's set, the MariaDB server, client and
#               ODBC driver, the ODBC tools, clang-format), so that `make test` can install these
#               while it builds;
#   tidy:       clang-tidy, which `make tidy` runs.
set -euo pipefail

build_packages=(
  g++ make cmake ninja-build pkg-config
  unixodbc-dev libsqlite3-dev libbenchmark-dev libmariadb-dev
)
demo_packages=(odbcinst libsqliteodbc sqlite3)
test_build_packages=(libgtest-dev libgmock-dev clang libclang-rt-14-dev)
test_run_packages=(
  "${demo_packages[@]}" unixodbc odbc-mariadb
  mariadb-server mariadb-client
  clang-format-14
)
tidy_packages=(clang-tidy-14)

sets=("$@")
if [ ${#sets[@]} -eq 0 ]; then sets=(build demo test-build test-run tidy); fi
packages=()
for set in "${sets[@]}"; do
  case "$set" in
    build) packages+=("${build_packages[@]}") ;;
    demo) packages+=("${demo_packages[@]}") ;;
    test-build) packages+=("${test_build_packages[@]}") ;;
    test-run) packages+=("${test_run_packages[@]}") ;;
    tidy) packages+=("${tidy_packages[@]}") ;;
    *)
      echo "usage: $0 [build|demo|test-build|test-run|tidy]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # Named once, whichever sets name it.
    [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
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
