// Payslips per second of the demo's 1,003 situations split into four batches of one period, on the
// MariaDB server named by REMUVAX_TEST_MARIADB_* (run under scripts/with-mariadb.sh; skipped
// without it): one runner running the four batches one after the other, then four runners, each on
// its own thread and connection, running one batch each at once. Every iteration runs the batches
// again, so each payslip replaces the one the previous run stored. The requests the server
// received per payslip are counted by the server itself (its Questions status: every statement,
// SET, COMMIT and lock request).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "benchmark/benchmark.h"
#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;

constexpr int kCopiesPersonnel = 111;
constexpr int kLots[] = {employer::kDemoBatch, 41, 42, 43};
constexpr char kSep[] = "\xC2\xA4";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

void UseBenchDrivers() {
  const std::filesystem::path d = bench::BenchFolder();
  setenv("ODBCSYSINI", d.c_str(), 1);
  setenv("ODBCINI", (d / "odbc.ini").c_str(), 1);
  setenv("TEMP", d.c_str(), 1);
}

// The demo's staff copied 111 times, its batch's situations dealt in turn to four batches.
fixtures::Fixture QuatreLots(int& situations) {
  fixtures::Fixture f = fixtures::Fixture::DemoEmployer(kCopiesPersonnel);
  const fixtures::FixtureRow modele = f.Row("QIRGPBATCH", {{"ID", employer::kDemoBatch}});
  f.Row("QIRGPBATCH", {{"ID", employer::kDemoBatch}}).Set("NIVEAULOG", 0).Set("DATEB", "2026-01-01").Set("HEUREB", 0);
  for (size_t i = 1; i < std::size(kLots); ++i) {
    f.Add("QIRGPBATCH", modele.fields).Set("ID", kLots[i]).Set("NIVEAULOG", 0).Set("DATEB", "2026-01-01").Set("HEUREB", 0);
  }
  situations = 0;
  for (fixtures::FixtureRow* r : f.Rows("QIRGPBATCHAGENT", {{"IDBATCH", employer::kDemoBatch}})) {
    r->Set("IDBATCH", kLots[static_cast<size_t>(situations++) % std::size(kLots)]);
  }
  return f;
}

struct Serveur {
  std::string connection_text;
  std::string connection_string;
  std::string error;
  int situations = 0;
};

const Serveur& ServeurUneFois() {
  static const Serveur serveur = [] {
    UseBenchDrivers();
    Serveur s;
    const std::string host = Env("REMUVAX_TEST_MARIADB_HOST"), port = Env("REMUVAX_TEST_MARIADB_PORT");
    const std::string user = Env("REMUVAX_TEST_MARIADB_USER"), pwd = Env("REMUVAX_TEST_MARIADB_PASSWORD");
    const std::string admin_db = Env("REMUVAX_TEST_MARIADB_DATABASE");
    if (host.empty() || port.empty() || admin_db.empty()) {
      s.error = "no MariaDB server: run under scripts/with-mariadb.sh";
      return s;
    }
    const std::string name = "rxlotsbench_" + std::to_string(getpid());
    const std::string server =
        "DRIVER=MariaDB;SERVER=" + host + ";PORT=" + port + ";UID=" + user + ";PWD=" + pwd + ";CHARSET=utf8mb4";
    s.connection_text = name + kSep + user + kSep + pwd + kSep + "mysql" + kSep + host + kSep + port;
    s.connection_string = server + ";DATABASE=" + name;
    try {
      Connection admin;
      admin.Open(server + ";DATABASE=" + admin_db);
      Command(&admin, "DROP DATABASE IF EXISTS " + name).Execute();
      Command(&admin, "CREATE DATABASE " + name + " CHARACTER SET utf8mb4").Execute();
      Connection cnx;
      cnx.Open(s.connection_string);
      cnx.BeginTransaction();
      for (const std::string& sql : QuatreLots(s.situations).Statements(SqlDialect::kMariaDb)) {
        Command(&cnx, sql).Execute();
      }
      cnx.Commit();
    } catch (const VbError& e) {
      s.error = e.description();
    }
    return s;
  }();
  return serveur;
}

double Statut(Connection& cnx, const char* nom) {
  RowSet rs = Command(&cnx, std::string("SHOW GLOBAL STATUS LIKE '") + nom + "'").Query();
  return rs.empty() ? 0 : Variant(rs.At(0, 1)).ToDouble();
}

double Questions(Connection& cnx) { return Statut(cnx, "Questions"); }

// state.range(0) runners: 1 runs the four batches in turn, 4 runs one batch each at once.
void BM_Lots(benchmark::State& state) {
  const Serveur& s = ServeurUneFois();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  UseBenchDrivers();
  const int coureurs = static_cast<int>(state.range(0));
  Connection admin;
  admin.Open(s.connection_string);
  double secondes = 0;
  double requetes = 0;
  double attentes = 0;  // row lock waits: what keeps runners of different situations waiting
  double attente_ms = 0;
  std::string echec;
  for (auto _ : state) {
    state.PauseTiming();
    Command(&admin, "UPDATE QIRGPBATCH SET STATUT = 0").Execute();
    const double attentes_avant = Statut(admin, "Innodb_row_lock_waits");
    const double attente_avant = Statut(admin, "Innodb_row_lock_time");
    const double avant = Questions(admin);
    state.ResumeTiming();
    const auto debut = std::chrono::steady_clock::now();
    std::vector<int16_t> codes(std::size(kLots), 0);
    // A Calc is used on the thread that made it (the engine's context is the thread's).
    auto coureur = [&](size_t premier, size_t pas) {
      Calc calc;
      calc.SetBaseDonnes(s.connection_text);
      for (size_t i = premier; i < std::size(kLots); i += pas) codes[i] = calc.CalcIdBatch(kLots[i]);
    };
    std::vector<std::thread> fils;
    for (int i = 0; i < coureurs; ++i) {
      fils.emplace_back(coureur, static_cast<size_t>(i), static_cast<size_t>(coureurs));
    }
    for (std::thread& t : fils) t.join();
    secondes += std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    state.PauseTiming();
    // The bench's own UPDATE and status read aside.
    requetes += Questions(admin) - avant - 1;
    attentes += Statut(admin, "Innodb_row_lock_waits") - attentes_avant;
    attente_ms += Statut(admin, "Innodb_row_lock_time") - attente_avant;
    state.ResumeTiming();
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] != 2) echec = "batch " + std::to_string(kLots[i]) + " ended with " + std::to_string(codes[i]);
    }
    // Every payslip stored: a batch ends with 2 even when some of its situations failed.
    RowSet ratees =
        Command(&admin, "SELECT IDSITU, IFNULL(STATUT, -1), IFNULL(MESSAGE, '') FROM QIRGPBATCHAGENT WHERE IDBATCH IN (3, 41, 42, 43) AND (STATUT IS NULL OR STATUT <> 0)").Query();
    if (!ratees.empty()) {
      echec = std::to_string(ratees.row_count()) + " situations not stored, " + ratees.At(0, 0).ToText() + ": " +
              ratees.At(0, 1).ToText() + " " + ratees.At(0, 2).ToText();
    }
    if (!echec.empty()) {
      state.SkipWithError(echec.c_str());
      return;
    }
  }
  const double payslips = static_cast<double>(state.iterations()) * static_cast<double>(s.situations);
  state.counters["payslips/s"] = payslips / secondes;
  state.counters["requests/payslip"] = requetes / payslips;
  state.counters["row_lock_waits/payslip"] = attentes / payslips;
  state.counters["row_lock_ms/payslip"] = attente_ms / payslips;
}

BENCHMARK(BM_Lots)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace remuvax
