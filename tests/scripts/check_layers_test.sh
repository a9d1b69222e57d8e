#!/usr/bin/env bash
# The include-order check on small trees: what it must accept and what it must report.
# Usage: check_layers_test.sh CHECKER
set -euo pipefail

checker="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME FILE=INCLUDE...: a tree under src/ where each FILE includes INCLUDE.
tree() {
  local dir="$work/$1"
  shift
  mkdir -p "$dir/src"
  local pair file header
  for pair in "$@"; do
    file="${pair%%=*}"
    header="${pair#*=}"
    mkdir -p "$dir/src/$(dirname "$file")"
    printf '#include <string>\n#include "%s"  // why\n' "$header" >>"$dir/src/$file"
  done
  echo "$dir"
}

expect_pass() {
  local dir
  dir="$(tree "$@")"
  if ! out="$("$checker" "$dir" 2>&1)"; then
    echo "FAIL $1: refused: $out"
    failures=$((failures + 1))
  fi
}

# expect_fail NAME EXPECTED-LINE FILE=INCLUDE...
expect_fail() {
  local name="$1" expected="$2"
  shift 2
  local dir out
  dir="$(tree "$name" "$@")"
  if out="$("$checker" "$dir" 2>&1)"; then
    echo "FAIL $name: accepted"
    failures=$((failures + 1))
  elif ! grep -qxF "$expected" <<<"$out"; then
    echo "FAIL $name: expected \"$expected\", got: $out"
    failures=$((failures + 1))
  fi
}

expect_pass downwards \
  reference/a.cc=runtime/db/sql.h employee/a.h=reference/periode.h \
  driver/a.cc=employee/agent.h kernel/a.cc=driver/calc.h rules/a.cc=kernel/k.h \
  passes/a.cc=rules/r.h passes/b.cc=kernel/k.h capi/a.cc=remuvax.h capi/b.cc=passes/p.h \
  runtime/log.cc=remuvax_version.h runtime/script/a.cc=runtime/db/odbc.h
# The passes: each may use what they share and the passes that run before it.
expect_pass pass_folders \
  passes/haut/a.cc=passes/shared.h passes/charges/a.cc=passes/haut/h.h \
  passes/bas/a.cc=passes/charges/c.h passes/bas/b.cc=rules/r.h passes/shared.cc=kernel/k.h
# A bare name is a header next to the including file.
expect_pass neighbour driver/own.h=runtime/log.h driver/a.cc=own.h

expect_fail runtime_driver 'src/runtime/db/a.cc: includes "driver/calc.h" (driver is above runtime)' \
  runtime/db/a.cc=driver/calc.h
expect_fail reference_employee \
  'src/reference/a.h: includes "employee/agent.h" (employee is above reference)' \
  reference/a.h=employee/agent.h
expect_fail driver_passes 'src/driver/a.cc: includes "passes/p.h" (passes is above driver)' \
  driver/a.cc=passes/p.h
expect_fail kernel_rules 'src/kernel/a.cc: includes "rules/r.h" (rules is above kernel)' \
  kernel/a.cc=rules/r.h
expect_fail kernel_passes 'src/kernel/a.cc: includes "passes/p.h" (passes is above kernel)' \
  kernel/a.cc=passes/p.h
expect_fail rules_passes 'src/rules/a.cc: includes "passes/p.h" (passes is above rules)' \
  rules/a.cc=passes/p.h
expect_fail later_pass \
  'src/passes/charges/a.cc: includes "passes/bas/b.h" (passes/bas is above passes/charges)' \
  passes/charges/a.cc=passes/bas/b.h
expect_fail shared_uses_pass \
  'src/passes/a.cc: includes "passes/haut/h.h" (passes/haut is above passes)' \
  passes/a.cc=passes/haut/h.h
expect_fail rules_pass_folder 'src/rules/a.cc: includes "passes/bas/b.h" (passes/bas is above rules)' \
  rules/a.cc=passes/bas/b.h
expect_fail unknown_folder 'src/tools/a.cc: not in a known subsystem folder of src/' \
  tools/a.cc=runtime/log.h
expect_fail c_header 'src/employee/a.cc: includes "remuvax.h" (capi is above employee)' \
  employee/a.cc=remuvax.h
expect_fail unknown 'src/driver/a.cc: includes "fixtures/f.h", which belongs to no subsystem of src/' \
  driver/a.cc=fixtures/f.h
# One bad include among good ones is still found.
expect_fail among 'src/employee/b.cc: includes "driver/calc.h" (driver is above employee)' \
  employee/a.cc=runtime/log.h employee/b.cc=reference/periode.h employee/b.cc=driver/calc.h

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
