// The cost of the database writers and readers on the embedded SQLite default: one SelectLigne
// round trip, and 40 rows inserted with bound parameters inside one transaction (about one
// payslip's lines).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/sql.h"
#include "runtime/log.h"

namespace remuvax {
namespace {

// A connected BaseDonnees on a fresh SQLite file in a temporary folder, removed at the end.
class BenchDatabase {
 public:
  BenchDatabase() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "remuvax-bench-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    setenv("REMUVAX_ROOT", dir_.c_str(), 1);  // no configuration file changes the template
    InitLog(dir_ + "/bench.log");
    // An empty file is an empty database; the engine never creates a missing one.
    std::ofstream(dir_ + "/bench.sqlite").flush();
    db_.DriverBase("sqlite");
    db_.NomBase(dir_ + "/bench.sqlite");
    ok_ = db_.Connect();
    // The engine sets write-ahead mode on its own database only, and this one has no table yet.
    if (ok_) Command(db_.mCnx(), "PRAGMA journal_mode = WAL").Query();
  }
  ~BenchDatabase() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }
  BaseDonnees& db() { return db_; }
  void Exec(const std::string& sql) { Command(db_.mCnx(), sql).Execute(); }

 private:
  std::string dir_;
  BaseDonnees db_;
  bool ok_ = false;
};

void BM_SelectLigne(benchmark::State& state) {
  BenchDatabase base;
  if (!base.ok()) return state.SkipWithError("no SQLite connection");
  base.Exec(
      "CREATE TABLE QIRGPERIOD (ID INTEGER PRIMARY KEY, AA INTEGER, MM INTEGER, FERME INTEGER)");
  for (int i = 1; i <= 12; ++i) {
    base.Exec("INSERT INTO QIRGPERIOD VALUES (" + std::to_string(i) + ", 2024, " +
              std::to_string(i) + ", 0)");
  }
  std::vector<std::string> ligne;
  for (auto _ : state) {
    int32_t n = SelectLigne(base.db(), "SELECT AA, MM, FERME FROM QIRGPERIOD WHERE ID = 6", ligne,
                            "Periode");
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SelectLigne);

void BM_Insert40LinesInOneTransaction(benchmark::State& state) {
  BenchDatabase base;
  if (!base.ok()) return state.SkipWithError("no SQLite connection");
  base.Exec(
      "CREATE TABLE QIRGPLIGNES (IDPERIODE INTEGER, ID INTEGER, IDSITU INTEGER, NRUBRIQUE "
      "VARCHAR(10), LIBELLE VARCHAR(60), BASEOUV DECIMAL(15,4), TAUXOUV DECIMAL(15,4), "
      "MONTOUV DECIMAL(15,4), PRIMARY KEY (IDPERIODE, ID))");
  int64_t period = 0;
  for (auto _ : state) {
    ++period;
    if (!base.db().BeginTransaction()) {
      state.SkipWithError("transaction refused");
      return;
    }
    Command ins(base.db().mCnx(),
                "INSERT INTO QIRGPLIGNES (IDPERIODE, ID, IDSITU, NRUBRIQUE, LIBELLE, "
                "BASEOUV, TAUXOUV, MONTOUV) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    ins.AddInteger("IDPERIODE", period);
    ins.AddInteger("ID", 0);
    ins.AddInteger("IDSITU", 7);
    ins.AddText("NRUBRIQUE", "101");
    ins.AddText("LIBELLE", "Traitement de base indiciaire");
    ins.AddAmount("BASEOUV", Currency::FromRaw(25'000'0000), 15, 4);
    ins.AddAmount("TAUXOUV", Currency::FromRaw(9'2500), 15, 4);
    ins.AddAmount("MONTOUV", Currency::FromRaw(2'312'5000), 15, 4);
    for (int line = 1; line <= 40; ++line) {
      ins.param(1).value = Variant(int32_t{line});
      ins.Execute();
    }
    if (!base.db().CommitTransaction()) {
      state.SkipWithError("commit refused");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_Insert40LinesInOneTransaction);

}  // namespace
}  // namespace remuvax
