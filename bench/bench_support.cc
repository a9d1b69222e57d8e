/*
 * Gives the database benchmarks a private temporary folder, created on the first call with an ODBC
 * driver list and an empty data source list, with ODBCSYSINI and ODBCINI pointed at them, and
 * removed at exit. OpenSqliteFixture fills a fresh SQLite file there with a fixture's statements
 * in one transaction, then connects the engine's BaseDonnees to that file.
 */
#include "bench_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"

namespace remuvax::bench {

namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path path;
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

fs::path BenchFolder() {
  // A function-local static: the lambda runs only on the first call, and the Folder's destructor
  // at exit removes the whole tree, ignoring any error.
  static const Folder dir{[] {
    fs::path d = fs::temp_directory_path() / ("remuvax-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    std::ofstream(d / "odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n"
                                      << "[MariaDB]\nDriver=libmaodbc.so\n"
                                      << "[MySQL ODBC 5.1 Driver]\nDriver=libmaodbc.so\n";
    std::ofstream(d / "odbc.ini") << "";
    setenv("ODBCSYSINI", d.c_str(), 1);
    setenv("ODBCINI", (d / "odbc.ini").c_str(), 1);
    return d;
  }()};
  return dir.path;
}

std::unique_ptr<BaseDonnees> OpenSqliteFixture(const fixtures::Fixture& fixture,
                                               const std::string& name) {
  const fs::path file = BenchFolder() / (name + ".sqlite");
  std::error_code ec;
  fs::remove(file, ec);
  try {
    Connection cnx;
    cnx.Open("DRIVER=SQLite3;DATABASE=" + file.string());
    cnx.BeginTransaction();
    for (const std::string& sql : fixture.Statements(SqlDialect::kSqlite)) {
      Command(&cnx, sql).Execute();
    }
    cnx.Commit();
  } catch (const VbError&) {
    return nullptr;
  }
  auto db = std::make_unique<BaseDonnees>();
  db->DriverBase("sqlite");
  db->NomBase(file.string());
  if (!db->Connect()) return nullptr;
  return db;
}

}  // namespace remuvax::bench
