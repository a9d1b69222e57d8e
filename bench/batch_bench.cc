// Payslips per second of a batch of 1,000 situations, on an SQLite file and on the MariaDB server
// named by REMUVAX_TEST_MARIADB_* (run under scripts/with-mariadb.sh; skipped without it). Every
// iteration runs the whole batch again, so each payslip replaces the one the previous run stored.
// With the computation passes empty this is the cost of loading, storing and recording a payslip.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "benchmark/benchmark.h"
#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

namespace fs = std::filesystem;
namespace employer = fixtures::employer;

constexpr int kSituations = 1000;
constexpr int kBatch = 10;
constexpr char kSep[] = "\xC2\xA4";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// The shared bench folder holds the database file, the log and the ODBC driver list.
void UseBenchDrivers() {
  const fs::path d = bench::BenchFolder();
  setenv("ODBCSYSINI", d.c_str(), 1);
  setenv("ODBCINI", (d / "odbc.ini").c_str(), 1);
  setenv("TEMP", d.c_str(), 1);  // the engine's log
}

// The small employer and a waiting batch of 1,000 copies of its full-time civil servant.
fixtures::Fixture BatchEmployer() {
  fixtures::Fixture f = fixtures::Fixture::Employer();
  f.Add("QIRGPBATCH", {{"ID", kBatch}, {"NOM", "Banc d'essai"}, {"IDETABLISSEMENT", employer::kEstablishment},
                       {"IDPERIODE", employer::kOpenPeriod}, {"NIVEAULOG", 0}, {"DATEB", "2026-01-01"},
                       {"HEUREB", 0}, {"STATUT", 0}, {"POURCENT", 0}});
  const fixtures::FixtureRow model = f.Row("QIRGPSITU", {{"ID", employer::kFullTimeCivilServant}});
  std::vector<fixtures::FixtureRow> items;
  for (auto* r : f.Rows("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant}})) items.push_back(*r);
  for (int id = 10001; id < 10001 + kSituations; ++id) {
    f.Add("QIRGPSITU", model.fields).Set("ID", id);
    for (const auto& item : items) f.Add("QIRGPRUBAGENT", item.fields).Set("IDSITU", id);
    f.Add("QIRGPBATCHAGENT", {{"IDBATCH", kBatch}, {"IDSITU", id}});
  }
  return f;
}

// A database holding BatchEmployer(): the engine's connection text and an ODBC connection string.
struct BenchDb {
  std::string connection_text;
  std::string connection_string;
  std::string error;
};

void Load(const std::string& connection_string, SqlDialect dialect) {
  Connection cnx;
  cnx.Open(connection_string);
  cnx.BeginTransaction();
  for (const std::string& sql : BatchEmployer().Statements(dialect)) Command(&cnx, sql).Execute();
  cnx.Commit();
}

BenchDb SqliteDb() {
  UseBenchDrivers();
  BenchDb db;
  const fs::path file = bench::BenchFolder() / "batch.sqlite";
  db.connection_text = file.string() + kSep + "remuvax" + kSep + "remuvax" + kSep + "sqlite";
  db.connection_string = "DRIVER=SQLite3;DATABASE=" + file.string();
  try {
    Load(db.connection_string, SqlDialect::kSqlite);
  } catch (const VbError& e) {
    db.error = e.description();
  }
  return db;
}

BenchDb MariaDb() {
  UseBenchDrivers();
  BenchDb db;
  const std::string host = Env("REMUVAX_TEST_MARIADB_HOST"), port = Env("REMUVAX_TEST_MARIADB_PORT");
  const std::string user = Env("REMUVAX_TEST_MARIADB_USER"), pwd = Env("REMUVAX_TEST_MARIADB_PASSWORD");
  const std::string admin_db = Env("REMUVAX_TEST_MARIADB_DATABASE");
  if (host.empty() || port.empty() || admin_db.empty()) {
    db.error = "no MariaDB server: run under scripts/with-mariadb.sh";
    return db;
  }
  const std::string name = "rxbatchbench_" + std::to_string(getpid());
  const std::string server =
      "DRIVER=MariaDB;SERVER=" + host + ";PORT=" + port + ";UID=" + user + ";PWD=" + pwd + ";CHARSET=utf8mb4";
  db.connection_text = name + kSep + user + kSep + pwd + kSep + "mysql" + kSep + host + kSep + port;
  db.connection_string = server + ";DATABASE=" + name;
  try {
    Connection admin;
    admin.Open(server + ";DATABASE=" + admin_db);
    Command(&admin, "DROP DATABASE IF EXISTS " + name).Execute();
    Command(&admin, "CREATE DATABASE " + name + " CHARACTER SET utf8mb4").Execute();
    Load(db.connection_string, SqlDialect::kMariaDb);
  } catch (const VbError& e) {
    db.error = e.description();
  }
  return db;
}

void BM_Batch(benchmark::State& state, const BenchDb& (*database)()) {
  const BenchDb& db = database();
  if (!db.error.empty()) {
    state.SkipWithError(db.error.c_str());
    return;
  }
  UseBenchDrivers();
  Calc calc;
  calc.SetBaseDonnes(db.connection_text);
  Connection requeue;
  requeue.Open(db.connection_string);
  const bool server = db.connection_string.find("MariaDB") != std::string::npos;
  // The server's count of the requests it received (every query, prepare, execute and close):
  // the network round trips of the engine, the bench's own two requests aside.
  auto requetes = [&]() -> double {
    if (!server) return 0;
    RowSet rs = Command(&requeue, "SHOW GLOBAL STATUS LIKE 'Questions'").Query();
    return rs.empty() ? 0 : Variant(rs.At(0, 1)).ToDouble();
  };
  uint64_t statements = 0;
  double round_trips = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Command(&requeue, "UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(kBatch)).Execute();
    const double avant = requetes();
    const uint64_t start = StatementsRun();
    state.ResumeTiming();
    const int16_t code = calc.CalcIdBatch(kBatch);
    state.PauseTiming();
    statements += StatementsRun() - start;
    round_trips += requetes() - avant - 1;
    state.ResumeTiming();
    if (code != 2) {
      const std::string why = "batch ended with " + std::to_string(code) + ": " + calc.GetMessageErreur();
      state.SkipWithError(why.c_str());
      return;
    }
  }
  const double payslips = static_cast<double>(state.iterations()) * kSituations;
  state.counters["payslips/s"] = benchmark::Counter(payslips, benchmark::Counter::kIsRate);
  state.counters["statements/payslip"] = static_cast<double>(statements) / payslips;
  // In-process on SQLite: every statement is one call of the engine into the library.
  state.counters["round_trips/payslip"] = server ? round_trips / payslips : static_cast<double>(statements) / payslips;
}

const BenchDb& SqliteOnce() {
  static const BenchDb db = SqliteDb();
  return db;
}

const BenchDb& MariaDbOnce() {
  static const BenchDb db = MariaDb();
  return db;
}

BENCHMARK_CAPTURE(BM_Batch, SQLite, SqliteOnce)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Batch, MariaDB, MariaDbOnce)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace remuvax
