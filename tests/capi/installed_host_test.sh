#!/usr/bin/env bash
# The engine as a host programmer gets it: `cmake --install` of the build into a fresh prefix, then
# the C host built against that copy alone, once through pkg-config and once through the CMake
# package, and run on the fixture database and on its copy whose payslips of situation 101 are
# computed with errors (payslips, then a batch whose runner dies and which the host resumes). A
# header, symbol or file missing from the install fails here rather than at a user's. Last, an
# empty database created from the installed schema script, as a site creates its own, on which the
# installed command runs.
# Usage: installed_host_test.sh CMAKE CC BUILD_DIR HOST_SOURCE DATABASE ERRORS_DATABASE [EXTRA_CFLAGS]
set -euo pipefail

cmake_cmd="$1" cc="$2" build_dir="$3" host_source="$4" database="$5" errors="$6" extra="${7:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

"$cmake_cmd" --install "$build_dir" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  exit 1
}

for f in include/remuvax.h include/remuvax_c_version.h bin/remuvax share/remuvax/schema-sqlite.sql \
  share/remuvax/schema-mariadb.sql; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
pc="$(find "$prefix" -name remuvax.pc -print -quit)"
config="$(find "$prefix" -name remuvaxConfig.cmake -print -quit)"
[ -n "$pc" ] || { echo "not installed: remuvax.pc" >&2; exit 1; }
[ -n "$config" ] || { echo "not installed: remuvaxConfig.cmake" >&2; exit 1; }

export PKG_CONFIG_PATH="$(dirname "$pc")"
libdir="$(pkg-config --variable=libdir remuvax)"
version="$(pkg-config --modversion remuvax)"
soname="$(objdump -p "$libdir/libremuvax.so" | awk '$1 == "SONAME" { print $2 }')"
if [ "$soname" != "libremuvax.so.${version%%.*}" ]; then
  echo "SONAME of the installed library: \"$soname\", expected libremuvax.so.${version%%.*}" >&2
  exit 1
fi
"$prefix/bin/remuvax" version >/dev/null

# shellcheck disable=SC2086  # the extra flags are a list of words
"$cc" -std=c99 $extra "$host_source" $(pkg-config --cflags --libs remuvax) \
  -Wl,-rpath,"$libdir" -o "$work/host_pc"

mkdir -p "$work/cmake"
cat >"$work/cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(host C)
find_package(remuvax $version REQUIRED)
add_executable(host "$host_source")
target_link_libraries(host PRIVATE remuvax::remuvax)
CMAKE
"$cmake_cmd" -S "$work/cmake" -B "$work/cmake/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$extra" -DCMAKE_BUILD_RPATH="$libdir" \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }
"$cmake_cmd" --build "$work/cmake/build" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }

# Each build runs on its own copy of the fixture database as it was created: the in-tree host test
# computes on the original at the same time.
for build in pc cmake; do
  cp "$database" "$work/$build.db"
  cp "$errors" "$work/$build-errors.db"
done
"$work/host_pc" "$work/pc.db" "$work/pc-errors.db"
"$work/cmake/build/host" "$work/cmake.db" "$work/cmake-errors.db"

# The installed scripts are what the installed command prints.
for dialect in sqlite mariadb; do
  "$prefix/bin/remuvax" schema --dialect "$dialect" >"$work/schema-$dialect.sql"
  cmp "$work/schema-$dialect.sql" "$prefix/share/remuvax/schema-$dialect.sql"
done
# A site's empty database: the engine finds its tables and no period in it.
sqlite3 -bail "$work/empty.sqlite" <"$prefix/share/remuvax/schema-sqlite.sql"
status=0
"$prefix/bin/remuvax" calc --sqlite "$work/empty.sqlite" --situation 1 --period 1 \
  >"$work/empty.out" 2>"$work/empty.err" || status=$?
if [ "$status" != 1 ] || ! grep -q "(code -20): Erreur au chargement de la p" "$work/empty.err"; then
  echo "remuvax calc on the empty database: status $status" >&2
  cat "$work/empty.out" "$work/empty.err" >&2
  exit 1
fi
echo "installed host passed"
