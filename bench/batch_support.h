// What the batch benchmarks share: the demo's batch of June (1,003 situations) in an SQLite file
// and in a database of the MariaDB server named by REMUVAX_TEST_MARIADB_*
// (scripts/with-mariadb.sh), optionally with many more situations and their history; the engine's
// own connection to them; the server's request counters and CPU time.
//
// Options, by environment variable:
//   REMUVAX_BENCH_HISTORY=50000  also measures the batch in a database of that many situations,
//                                each with January to May stored, so that the cost per payslip
//                                with history can be compared with the 1,003-situation database.
//   REMUVAX_BENCH_KEEP=<folder>  the SQLite database of many situations is built there once and
//                                copied from there by every later run (the same file for each).
//   REMUVAX_BENCH_MARIADB_TEMPLATE=<template>  the engine's MariaDB connection template (as the
//                                configuration file would give it, "$BD", "$HOST" ... replaced);
//                                the default template otherwise.
#ifndef REMUVAX_BENCH_BATCH_SUPPORT_H_
#define REMUVAX_BENCH_BATCH_SUPPORT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/employer.h"
#include "native_store.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"

namespace remuvax::bench {

inline constexpr int kBatch = fixtures::employer::kDemoBatch;

// A database holding the batch's employer.
struct BatchDb {
  std::string connection_text;    // the engine's ("name¤user¤password¤driver...")
  std::string connection_string;  // an ODBC connection string for the bench's own statements
  NativeTarget native;            // the same database for the client libraries
  bool server = false;            // MariaDB
  int situations = 0;             // situations in the database
  std::string error;              // why the database could not be built; empty when it was
};

// The situations of the batch, in order (1,003).
const std::vector<int32_t>& BatchSituations();

// The databases, built on first use: the batch's employer alone, or (history) with further copies
// of the staff up to HistorySituations() situations.
const BatchDb& SqliteBatch();
const BatchDb& MariaBatch();
const BatchDb& SqliteHistory();
const BatchDb& MariaHistory();
// REMUVAX_BENCH_HISTORY, 0 when unset.
int HistorySituations();

// ODBC driver list, log folder and template configuration of the bench folder, set for this
// process (again after something else changed them).
void UseBenchDrivers();

// A connection opened as the engine opens it from its connection text: the same template, options
// and session set-up. nullptr (with `error` set) when it fails.
std::unique_ptr<BaseDonnees> ConnectAsEngine(const std::string& connection_text,
                                             std::string* error);
// True when the engine's connection to this text asks for the client protocol's compression.
bool EngineCompresses(const std::string& connection_text);

// Sets the batch back to waiting so that it runs again.
void RequeueBatch(Connection& cnx, int batch);

// The server's counters of requests: Questions (every statement a client sent, SETs and
// prepared-statement executions included) and every Com_* counter.
using ServerCounters = std::map<std::string, double>;
ServerCounters ReadServerCounters(Connection& cnx);
// The requests per payslip between two readings (the second reading's own request left out).
double RequestsPerPayslip(const ServerCounters& before, const ServerCounters& after,
                          double payslips);
// "Questions 19.9/payslip: Com_stmt_execute 17.0, Com_commit 1.0, ..." (counters above 0.05).
std::string RequestsLine(const ServerCounters& before, const ServerCounters& after,
                         double payslips);

// CPU seconds (user and system) the private MariaDB server has used so far; 0 when unknown.
double ServerCpuSeconds();

// Median of the values (0 for none).
double Median(std::vector<double> values);

}  // namespace remuvax::bench

#endif  // REMUVAX_BENCH_BATCH_SUPPORT_H_
