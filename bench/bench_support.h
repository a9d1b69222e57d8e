// What the database benchmarks share: a private folder with the ODBC driver list the engine's
// SQLite and MySQL templates name, and a fixture written into a fresh SQLite file of that folder.
#ifndef REMUVAX_BENCH_BENCH_SUPPORT_H_
#define REMUVAX_BENCH_BENCH_SUPPORT_H_

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"

namespace remuvax::bench {

// The folder, created on first use (ODBCSYSINI and ODBCINI point into it) and removed at exit.
std::filesystem::path BenchFolder();

// Writes the schema and the fixture's rows into <folder>/<name>.sqlite (replacing an older file)
// and connects to it; nullptr when the file cannot be written or opened.
std::unique_ptr<BaseDonnees> OpenSqliteFixture(const fixtures::Fixture& fixture,
                                               const std::string& name);

}  // namespace remuvax::bench

#endif  // REMUVAX_BENCH_BENCH_SUPPORT_H_
