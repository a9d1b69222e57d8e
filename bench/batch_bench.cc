// Payslips per second of the demo's batch of June (1,003 situations, the passes running) on an
// SQLite file and on the MariaDB server named by REMUVAX_TEST_MARIADB_* (run under
// scripts/with-mariadb.sh; skipped without it), against what storing the same rows costs at the
// least (native_store.h) and through the engine's own connection (the floor). Every iteration runs
// the whole batch again, so each payslip replaces the one the previous run stored. The passes run:
// each payslip is computed from its employee's data (salary, allowances, standing and entered
// items, contributions) before it is stored and recorded. Options: batch_support.h.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"

#include "batch_support.h"
#include "driver/calc.h"
#include "fixtures/employer.h"
#include "native_store.h"
#include "payslip_reads.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/verrou.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using bench::BatchDb;
using bench::BatchSituations;
using bench::kBatch;

// The employee a situation of the batch copies (itself for the first thirteen).
int32_t ModeleDe(int32_t situation) { return situation % employer::kDemoCopyStep; }

double Secondes(std::chrono::steady_clock::time_point debut) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
}

// Seconds per payslip of the engine's batch (median of its runs) on each database, by its
// connection text, for the ratios of the benchmarks that run after it.
std::map<std::string, double>& TempsMoteur() {
  static std::map<std::string, double> temps;
  return temps;
}

// The batch benchmark on the 1,003-situation database of the same kind as a history database.
const BatchDb& SansHistoire(const BatchDb& db) {
  return db.server ? bench::MariaBatch() : bench::SqliteBatch();
}

// Each iteration runs the engine's batch, then (outside the measured time) the reference over the
// same situations, so that engine / reference compares two runs under the same load of the
// machine: the ratio of their medians. In a history database, the iteration also runs the batch in
// the 1,003-situation database, for vs_1003_situations.
void BM_Batch(benchmark::State& state, const BatchDb& (*database)()) {
  const BatchDb& db = database();
  if (!db.error.empty()) {
    state.SkipWithError(db.error.c_str());
    return;
  }
  bench::UseBenchDrivers();
  Calc calc;
  calc.SetBaseDonnes(db.connection_text);
  Connection requeue;
  requeue.Open(db.connection_string);
  const bool server = db.server;
  const double lot = static_cast<double>(BatchSituations().size());
  std::unique_ptr<bench::NativeStore> reference;
  std::vector<double> moteur, natif, sans_histoire;
  // With the history's rows: the same batch in the 1,003-situation database after each run, for a
  // cost per payslip compared under the same load of the machine.
  const bool histoire = db.situations > static_cast<int>(BatchSituations().size()) + 10;
  std::unique_ptr<Calc> calc_1003;
  Connection requeue_1003;
  if (histoire) {
    if (!SansHistoire(db).error.empty()) {
      state.SkipWithError(SansHistoire(db).error.c_str());
      return;
    }
    calc_1003 = std::make_unique<Calc>();
    calc_1003->SetBaseDonnes(SansHistoire(db).connection_text);
    requeue_1003.Open(SansHistoire(db).connection_string);
  }
  uint64_t statements = 0;
  double cpu_serveur = 0, cpu_reference = 0;
  double requetes = 0, requetes_reference = 0;
  bench::ServerCounters avant, apres, avant_ref, apres_ref;
  for (auto _ : state) {
    state.PauseTiming();
    bench::RequeueBatch(requeue, kBatch);
    if (server) avant = bench::ReadServerCounters(requeue);
    const double cpu_avant = server ? bench::ServerCpuSeconds() : 0;
    const uint64_t start = StatementsRun();
    state.ResumeTiming();
    const auto debut = std::chrono::steady_clock::now();
    const int16_t code = calc.CalcIdBatch(kBatch);
    moteur.push_back(Secondes(debut) / lot);
    state.PauseTiming();
    statements += StatementsRun() - start;
    if (server) {
      cpu_serveur += bench::ServerCpuSeconds() - cpu_avant;
      apres = bench::ReadServerCounters(requeue);
      requetes += bench::RequestsPerPayslip(avant, apres, lot);
    }
    if (code != 2) {
      const std::string why =
          "batch ended with " + std::to_string(code) + ": " + calc.GetMessageErreur();
      state.SkipWithError(why.c_str());
      return;
    }
    try {
      if (!reference) {
        reference =
            bench::OpenNativeStore(db.native, kBatch, employer::kOpenPeriod, BatchSituations());
      }
      if (server) avant_ref = bench::ReadServerCounters(requeue);
      const double cpu_ref = server ? bench::ServerCpuSeconds() : 0;
      const auto debut_ref = std::chrono::steady_clock::now();
      reference->StoreBatch();
      natif.push_back(Secondes(debut_ref) / lot);
      if (server) {
        cpu_reference += bench::ServerCpuSeconds() - cpu_ref;
        apres_ref = bench::ReadServerCounters(requeue);
        requetes_reference += bench::RequestsPerPayslip(avant_ref, apres_ref, lot);
      }
    } catch (const std::exception& e) {
      const std::string why = std::string("reference: ") + e.what();
      state.SkipWithError(why.c_str());
      return;
    }
    if (histoire) {
      bench::RequeueBatch(requeue_1003, kBatch);
      const auto debut_1003 = std::chrono::steady_clock::now();
      if (calc_1003->CalcIdBatch(kBatch) != 2) {
        state.SkipWithError("the batch failed in the 1,003-situation database");
        return;
      }
      sans_histoire.push_back(Secondes(debut_1003) / lot);
    }
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  const double payslips = iterations * lot;
  const double t_moteur = bench::Median(moteur), t_natif = bench::Median(natif);
  TempsMoteur()[db.connection_text] = t_moteur;
  state.counters["payslips/s"] = benchmark::Counter(payslips, benchmark::Counter::kIsRate);
  state.counters["statements/payslip"] = static_cast<double>(statements) / payslips;
  state.counters["reference_payslips/s"] = t_natif > 0 ? 1 / t_natif : 0;
  state.counters["engine/reference"] = t_natif > 0 ? t_moteur / t_natif : 0;
  if (server) {
    // Every request the server received, as its own counters count them (SETs, commits and
    // prepared-statement executions included), per payslip; and the server's own CPU time.
    state.counters["requests/payslip"] = requetes / iterations;
    state.counters["reference_requests/payslip"] = requetes_reference / iterations;
    state.counters["server_cpu_ms/payslip"] = 1000 * cpu_serveur / payslips;
    state.counters["reference_server_cpu_ms/payslip"] = 1000 * cpu_reference / payslips;
    const std::string nom = std::string("BM_Batch/MariaDB") + (histoire ? "History" : "");
    std::fprintf(stderr, "%s engine (last run): %s\n%s reference (last run, compression %s): %s\n",
                 nom.c_str(), bench::RequestsLine(avant, apres, lot).c_str(), nom.c_str(),
                 db.native.compress ? "on" : "off",
                 bench::RequestsLine(avant_ref, apres_ref, lot).c_str());
  }
  if (histoire) {
    // The cost per payslip with the history's rows over the batch's own database's.
    const double t_1003 = bench::Median(sans_histoire);
    if (t_1003 > 0) state.counters["vs_1003_situations"] = t_moteur / t_1003;
    state.counters["situations"] = db.situations;
  }
}

// --- Parallel runners on one database -----------------------------------------------------------

// Batches 30 + 10n to 29 + 11n share the batch's situations, the k-th going to batch 30 + 10n + k %
// n: n runners of disjoint batches, as a site runs several runners over its queue.
void AjouteLots(const BatchDb& db, int n) {
  static std::map<std::pair<std::string, int>, bool> faits;
  bool& fait = faits[{db.connection_string, n}];
  if (fait) return;
  Connection cnx;
  cnx.Open(db.connection_string);
  cnx.BeginTransaction();
  const TableDef* table = FindTable("QIRGPBATCH");
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(30 + n * 10 + i);
    std::string colonnes, valeurs;
    for (const ColumnDef& c : table->columns) {
      colonnes += (colonnes.empty() ? "" : ", ") + c.name;
      valeurs += (valeurs.empty() ? "" : ", ") + (c.name == "ID" ? id : c.name);
    }
    Command(&cnx, "INSERT INTO QIRGPBATCH (" + colonnes + ") SELECT " + valeurs +
                      " FROM QIRGPBATCH WHERE ID = " + std::to_string(kBatch))
        .Execute();
    std::string sql = "INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) VALUES ";
    bool premier = true;
    for (size_t k = static_cast<size_t>(i); k < BatchSituations().size();
         k += static_cast<size_t>(n)) {
      sql += (premier ? "(" : ",(") + id + "," + std::to_string(BatchSituations()[k]) + ")";
      premier = false;
    }
    Command(&cnx, sql).Execute();
  }
  cnx.Commit();
  fait = true;
}

// n runners at once, each with its own engine and connection, over the n batches that share the
// 1,003 situations: their seconds for the whole batch, or "" with the first failure in `erreur`.
double LanceCoureurs(const BatchDb& db, Connection& requeue, int n, std::string& erreur) {
  for (int i = 0; i < n; ++i) bench::RequeueBatch(requeue, 30 + n * 10 + i);
  std::vector<int16_t> codes(static_cast<size_t>(n), -1);
  std::vector<std::string> messages(static_cast<size_t>(n));
  const auto debut = std::chrono::steady_clock::now();
  std::vector<std::thread> runners;
  for (int i = 0; i < n; ++i) {
    runners.emplace_back([&, i] {
      bench::UseBenchDrivers();
      Calc calc;
      calc.SetBaseDonnes(db.connection_text);
      codes[static_cast<size_t>(i)] = calc.CalcIdBatch(30 + n * 10 + i);
      messages[static_cast<size_t>(i)] = calc.GetMessageErreur();
    });
  }
  for (std::thread& t : runners) t.join();
  const double secondes = Secondes(debut);
  for (int i = 0; i < n; ++i) {
    if (codes[static_cast<size_t>(i)] != 2 && erreur.empty()) {
      erreur = "runner " + std::to_string(i) + " ended with " +
               std::to_string(codes[static_cast<size_t>(i)]) + ": " +
               messages[static_cast<size_t>(i)];
    }
  }
  return secondes;
}

// Payslips per second of n runners at once over the n batches that share the 1,003 situations;
// against one runner of the whole batch, run before them in each iteration (outside the measured
// time). On SQLite the runners share one file, and the server's counters are not read; the
// writers' turn they share is measured, per payslip: `turn_ms/payslip` the time it is held (the
// part of a payslip that takes turns), `turn_cpu_ms/payslip` the CPU time of its holders (the
// rest is waits for the disk), `turn_wait_ms/payslip` the time it is waited for, `turns/payslip`
// how many times it is taken; and from it the most runners could reach,
// `turn_bound_vs_one_runner`: one runner's time per payslip over the time the turn is held per
// payslip (with one runner, `runners:1`, the turn's time is the store's own, no other runner
// committing between its transactions). In a history database, each iteration also runs the n
// runners in the 1,003-situation database (`vs_1003_situations`: the cost per payslip here over
// there).
void BM_Runners(benchmark::State& state, const BatchDb& (*database)()) {
  const BatchDb& db = database();
  if (!db.error.empty()) {
    state.SkipWithError(db.error.c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  bench::UseBenchDrivers();
  const bool histoire = db.situations > static_cast<int>(BatchSituations().size()) + 10;
  if (histoire && !SansHistoire(db).error.empty()) {
    state.SkipWithError(SansHistoire(db).error.c_str());
    return;
  }
  try {
    AjouteLots(db, n);
    if (histoire) AjouteLots(SansHistoire(db), n);
  } catch (const VbError& e) {
    state.SkipWithError(e.description().c_str());
    return;
  }
  Connection requeue, requeue_1003;
  requeue.Open(db.connection_string);
  if (histoire) requeue_1003.Open(SansHistoire(db).connection_string);
  const double lot = static_cast<double>(BatchSituations().size());
  std::vector<double> temps, temps_seul, temps_1003;
  double requetes = 0, cpu_serveur = 0, tour_tenu = 0, tour_attente = 0, tours = 0, tour_cpu = 0;
  Calc seul;
  seul.SetBaseDonnes(db.connection_text);
  for (auto _ : state) {
    state.PauseTiming();
    // One runner over the whole batch first, for the ratio under the same load of the machine.
    bench::RequeueBatch(requeue, kBatch);
    const auto debut_seul = std::chrono::steady_clock::now();
    if (seul.CalcIdBatch(kBatch) != 2) {
      state.SkipWithError(("one runner: " + seul.GetMessageErreur()).c_str());
      return;
    }
    temps_seul.push_back(Secondes(debut_seul));
    const bench::ServerCounters avant =
        db.server ? bench::ReadServerCounters(requeue) : bench::ServerCounters{};
    const double cpu_avant = db.server ? bench::ServerCpuSeconds() : 0;
    const TourEcriture::Temps tour_avant = TourEcriture::Cumul();
    std::string erreur;
    state.ResumeTiming();
    temps.push_back(LanceCoureurs(db, requeue, n, erreur));
    state.PauseTiming();
    const TourEcriture::Temps tour_apres = TourEcriture::Cumul();
    tour_tenu += tour_apres.tenu_s - tour_avant.tenu_s;
    tour_attente += tour_apres.attente_s - tour_avant.attente_s;
    tours += static_cast<double>(tour_apres.tours - tour_avant.tours);
    tour_cpu += tour_apres.cpu_s - tour_avant.cpu_s;
    if (db.server) {
      cpu_serveur += bench::ServerCpuSeconds() - cpu_avant;
      requetes += bench::RequestsPerPayslip(avant, bench::ReadServerCounters(requeue), lot);
    }
    if (histoire && erreur.empty()) {
      temps_1003.push_back(LanceCoureurs(SansHistoire(db), requeue_1003, n, erreur));
    }
    if (!erreur.empty()) {
      state.SkipWithError(erreur.c_str());
      return;
    }
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  const double total = lot / bench::Median(temps);
  state.counters["payslips/s"] = total;
  if (db.server) {
    state.counters["requests/payslip"] = requetes / iterations;
    state.counters["server_cpu_ms/payslip"] = 1000 * cpu_serveur / (iterations * lot);
  } else if (tour_tenu > 0) {
    const double tenu = tour_tenu / (iterations * lot);
    state.counters["turn_ms/payslip"] = 1000 * tenu;
    state.counters["turn_wait_ms/payslip"] = 1000 * tour_attente / (iterations * lot);
    state.counters["turns/payslip"] = tours / (iterations * lot);
    state.counters["turn_cpu_ms/payslip"] = 1000 * tour_cpu / (iterations * lot);
    state.counters["turn_bound_vs_one_runner"] = bench::Median(temps_seul) / lot / tenu;
  }
  state.counters["one_runner_payslips/s"] = lot / bench::Median(temps_seul);
  state.counters["vs_one_runner"] = bench::Median(temps_seul) / bench::Median(temps);
  if (histoire) {
    state.counters["vs_1003_situations"] = bench::Median(temps) / bench::Median(temps_1003);
    state.counters["situations"] = db.situations;
  }
}

// --- The floor: the same rows read and written through the engine's connection -------------------

// A parameter holding `v`, of the kind its value has.
Param ParamDe(const std::string& name, const Variant& v) {
  switch (v.kind()) {
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kBoolean:
      return Param{name, ParamKind::kInteger, v};
    case VarKind::kCurrency:
      return Param{name, ParamKind::kAmount, v, 19, 4};
    case VarKind::kDouble:
      return Param{name, ParamKind::kDouble, v};
    case VarKind::kDate:
      return Param{name, ParamKind::kDate, v};
    default:
      return Param{name, ParamKind::kText,
                   v.IsNull() || v.IsEmpty() ? Variant::Null() : Variant(v.ToText())};
  }
}

// The rows a payslip of the batch leaves in a table, as the engine stored them for one situation.
struct Modele {
  std::vector<std::string> colonnes;
  std::vector<std::vector<Variant>> lignes;
};

Modele LitModele(Connection& cnx, const std::string& table, const std::string& condition) {
  RowSet rs =
      Command(&cnx, "SELECT * FROM " + table + " WHERE " + condition + " ORDER BY ID").Query();
  Modele m;
  for (size_t c = 0; c < rs.column_count(); ++c) m.colonnes.push_back(rs.column(c).name);
  for (size_t r = 0; r < rs.row_count(); ++r) {
    std::vector<Variant> ligne;
    for (size_t c = 0; c < rs.column_count(); ++c) ligne.push_back(rs.At(r, c));
    m.lignes.push_back(std::move(ligne));
  }
  return m;
}

// The engine's reads of the standing and entered items, with their catalogue position (the
// enterprise's items over the common ones); the others in payslip_reads.h.
constexpr char kElementsPermanents[] =
    "select  A.RUB as RUB, A.VALEUR as VALEUR, A.METH as METH, R.POSRUB as POSRUB"
    " FROM QIRGPRUBAGENT A, QIRGPRUB R  WHERE A.RUB = R.CLERUB  AND R.IDENTREPRISE = ? AND IDSITU = ?"
    " UNION ALL select  A.RUB, A.VALEUR, A.METH, R.POSRUB"
    " FROM QIRGPRUBAGENT A, QIRGPRUB R  WHERE A.RUB = R.CLERUB  AND R.IDENTREPRISE = 0 AND IDSITU = ?"
    " AND not EXISTS (SELECT R2.CLERUB FROM QIRGPRUB R2 WHERE R2.CLERUB = R.CLERUB AND R2.IDENTREPRISE = ?)"
    " ORDER BY 1";
constexpr char kVariables[] =
    "SELECT POSRUB, ORDRE, NRUBRIQUE, BASE_E, TAUX_E, MONT_E, FONCTION, CCOUT, R.LIBELLE as LIBELLER,"
    " V.LIBELLE as LIBELLEV, PDEBUT, PFIN, V.ID as NORDRE, PREFDEBUT, PREFFIN FROM QIRGPVARIABLES V, QIRGPRUB R"
    " WHERE V.IDSITU = ? AND R.CLERUB=NRUBRIQUE AND R.IDENTREPRISE= ? UNION ALL SELECT POSRUB, ORDRE, NRUBRIQUE,"
    " BASE_E, TAUX_E, MONT_E, FONCTION, CCOUT, R.LIBELLE, V.LIBELLE, PDEBUT, PFIN, V.ID, PREFDEBUT, PREFFIN"
    " FROM QIRGPVARIABLES V, QIRGPRUB R WHERE V.IDSITU = ? AND R.CLERUB=NRUBRIQUE AND R.IDENTREPRISE= 0"
    " AND NOT EXISTS (SELECT R2.CLERUB FROM QIRGPRUB R2 WHERE R2.CLERUB = R.CLERUB AND R2.IDENTREPRISE = ?)"
    " ORDER by 1,2, 13";
// The prepared statements of the floor, one of each per connection.
class Plancher {
 public:
  explicit Plancher(Connection& cnx) : cnx_(cnx) {}

  // A write goes as the engine's writes go (Connection::PreparedWrite): kept compiled on SQLite.
  Command& Requete(const std::string& sql, std::initializer_list<int64_t> keys) {
    bool fresh = false;
    const bool ecriture = !EqualsNoCase(std::string_view(sql).substr(0, 6), "SELECT");
    Command& cmd = ecriture ? cnx_.PreparedWrite(sql, &fresh) : cnx_.Prepared(sql, &fresh);
    if (fresh) {
      for (size_t i = 0; i < keys.size(); ++i) cmd.AddInteger("K", 0);
    }
    size_t i = 0;
    for (int64_t k : keys) cmd.param(i++).value = Variant(static_cast<int32_t>(k));
    return cmd;
  }

  // Inserts the rows of `m` for situation `situ`, ids going on from `id`, in one statement.
  void Insere(const std::string& table, const Modele& m, int32_t situ, int64_t id) {
    if (m.lignes.empty()) return;
    std::string sql = "INSERT INTO " + table + " (";
    std::string marques = "(";
    for (size_t c = 0; c < m.colonnes.size(); ++c) {
      sql += (c ? "," : "") + m.colonnes[c];
      marques += c ? ",?" : "?";
    }
    sql += ") VALUES ";
    for (size_t r = 0; r < m.lignes.size(); ++r) sql += (r ? "," : "") + marques + ")";
    bool fresh = false;
    Command& cmd = cnx_.PreparedWrite(sql, &fresh);
    // The snapshot's ID is its situation's; the other tables' ids go on from `id`.
    const bool histo = EqualsNoCase(table, "QIRGPSITU_HISTO");
    for (size_t r = 0; r < m.lignes.size(); ++r) {
      for (size_t c = 0; c < m.colonnes.size(); ++c) {
        Variant v = m.lignes[r][c];
        if (EqualsNoCase(m.colonnes[c], "IDSITU")) {
          v = Variant(situ);
        } else if (EqualsNoCase(m.colonnes[c], "ID")) {
          v = histo ? Variant(situ)
                    : Variant(static_cast<int32_t>(id + static_cast<int64_t>(r) + 1));
        }
        if (fresh) {
          cmd.AddParam(ParamDe(m.colonnes[c], v));
        } else {
          cmd.param(r * m.colonnes.size() + c) = ParamDe(m.colonnes[c], v);
        }
      }
    }
    cmd.Execute();
  }

 private:
  Connection& cnx_;
};

// What storing the batch's payslips costs without the engine: per situation, in one transaction,
// the reads of its loaders and the deletes and inserts of its payslip and status, by prepared
// statements, with the rows the engine stored for the first situation of each kind.
void BM_Plancher(benchmark::State& state, const BatchDb& (*database)()) {
  const BatchDb& db = database();
  if (!db.error.empty()) {
    state.SkipWithError(db.error.c_str());
    return;
  }
  bench::UseBenchDrivers();
  {
    // The engine's rows to copy: one batch run stores them.
    Calc calc;
    calc.SetBaseDonnes(db.connection_text);
    Connection requeue;
    requeue.Open(db.connection_string);
    bench::RequeueBatch(requeue, kBatch);
    if (calc.CalcIdBatch(kBatch) != 2) {
      state.SkipWithError("the engine's batch failed");
      return;
    }
  }
  // The engine's own connection: its template and options (compression included) and its session
  // set-up (on SQLite the write-ahead journal synced at every commit).
  std::string erreur;
  std::unique_ptr<BaseDonnees> base = bench::ConnectAsEngine(db.connection_text, &erreur);
  if (!base) {
    state.SkipWithError(erreur.c_str());
    return;
  }
  Connection& cnx = *base->mCnx();
  const bool sqlite = !db.server;
  const int per = employer::kOpenPeriod, per0 = employer::kMonth0Period, prec = per - 1;
  const int ent = employer::kEnterprise;
  // The rows the engine stored for the first situation of each kind, copied for the others.
  struct Rangs {
    Modele lignes, cumul, suivi, histo;
  };
  std::map<int, Rangs> modeles;
  for (int32_t situ : BatchSituations()) {
    if (ModeleDe(situ) != situ) continue;
    const std::string cle =
        "IDSITU = " + std::to_string(situ) + " AND IDPERIODE = " + std::to_string(per);
    modeles[ModeleDe(situ)] = {
        LitModele(cnx, "QIRGPLIGNES", cle), LitModele(cnx, "QIRGPCUMUL", cle),
        LitModele(cnx, "QIRXETATSUIVI", cle),
        LitModele(cnx, "QIRGPSITU_HISTO",
                  "ID = " + std::to_string(situ) + " AND IDPERIODE = " + std::to_string(per))};
  }
  Plancher p(cnx);
  std::string maj0 = "UPDATE QIRGPCUMUL SET ";
  std::vector<size_t> cols0;
  const Modele& colonnes = modeles.begin()->second.cumul;
  for (size_t c = 0; c < colonnes.colonnes.size(); ++c) {
    const std::string& n = colonnes.colonnes[c];
    if (EqualsNoCase(n, "ID") || EqualsNoCase(n, "IDSITU") || EqualsNoCase(n, "IDPERIODE"))
      continue;
    maj0 += (cols0.empty() ? "" : ",") + n + " = ?";
    cols0.push_back(c);
  }
  maj0 += " WHERE IDPERIODE = ? AND IDSITU = ?";
  const bool server = !sqlite;
  Connection compteur;
  if (server) compteur.Open(db.connection_string);
  const bench::ServerCounters requetes_avant =
      server ? bench::ReadServerCounters(compteur) : bench::ServerCounters{};
  const double cpu_avant = server ? bench::ServerCpuSeconds() : 0;
  const uint64_t start = StatementsRun();
  const auto debut = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int32_t situ : BatchSituations()) {
      const Rangs& m = modeles[ModeleDe(situ)];
      const Modele& cumul = m.cumul;
      cnx.BeginTransaction();
      p.Requete(bench::kAnnulation, {kBatch, per}).Query();
      p.Requete(bench::kSituation, {per, per, situ}).Query();
      p.Requete(kElementsPermanents, {ent, situ, situ, ent}).Query();
      p.Requete(bench::kCumuls, {situ, per, per0, prec}).Query();
      p.Requete(kVariables, {situ, ent, situ, ent}).Query();
      p.Requete(bench::kIndemnites, {situ, employer::kYear, 5}).Query();
      p.Requete(bench::kPrelevement, {situ}).Query();
      RowSet ids = p.Requete(bench::kIds, {per, situ, per, situ, situ, per, situ}).Query();
      auto id = [&](size_t c) {
        return ids.At(0, c).IsNull() ? int64_t{0} : int64_t{ids.At(0, c).ToLong()};
      };
      p.Requete("DELETE FROM QIRGPLIGNES WHERE IDSITU = ? AND IDPERIODE = ?", {situ, per})
          .Execute();
      p.Requete("DELETE FROM QIRGPCUMUL WHERE IDSITU = ? AND IDPERIODE = ?", {situ, per}).Execute();
      p.Requete("DELETE FROM QIRXETATSUIVI WHERE IDSITU = ? AND IDPERIODE = ?", {situ, per})
          .Execute();
      p.Requete("DELETE FROM QIRGPSITU_HISTO WHERE ID = ? AND IDPERIODE = ?", {situ, per})
          .Execute();
      // The engine's comments: none for these payslips (the count above), so none deleted.
      p.Insere("QIRGPCUMUL", cumul, situ, id(1));
      bool fresh = false;
      Command& u = cnx.PreparedWrite(maj0, &fresh);
      for (size_t k = 0; k < cols0.size(); ++k) {
        Param v = ParamDe(cumul.colonnes[cols0[k]], cumul.lignes.at(0)[cols0[k]]);
        if (fresh)
          u.AddParam(v);
        else
          u.param(k) = v;
      }
      if (fresh) {
        u.AddInteger("IDPERIODE", per0);
        u.AddInteger("IDSITU", situ);
      }
      u.param(cols0.size()).value = per0;
      u.param(cols0.size() + 1).value = situ;
      u.Execute();
      p.Insere("QIRGPLIGNES", m.lignes, situ, id(0));
      p.Insere("QIRXETATSUIVI", m.suivi, situ, id(2));
      p.Insere("QIRGPSITU_HISTO", m.histo, situ, 0);
      p.Requete("UPDATE QIRXETATPAIE SET ETAT = 2, MAJ = 1 WHERE IDSITU = ? AND IDPERIODE = ?",
                {situ, per})
          .Execute();
      p.Requete(
           "UPDATE QIRGPBATCHAGENT SET STATUT = 0, MESSAGE = 'Calculé' WHERE IDBATCH = ? AND IDSITU = ?",
           {kBatch, situ})
          .Execute();
      cnx.Commit();
    }
  }
  const double payslips =
      static_cast<double>(state.iterations()) * static_cast<double>(BatchSituations().size());
  state.counters["payslips/s"] = benchmark::Counter(payslips, benchmark::Counter::kIsRate);
  const double statements = static_cast<double>(StatementsRun() - start);
  state.counters["statements/payslip"] = statements / payslips;
  if (server) {
    state.counters["requests/payslip"] =
        bench::RequestsPerPayslip(requetes_avant, bench::ReadServerCounters(compteur), payslips);
    state.counters["server_cpu_ms/payslip"] =
        1000 * (bench::ServerCpuSeconds() - cpu_avant) / payslips;
  }
  // The engine's time per payslip over the floor's, when the batch benchmark ran before.
  const double plancher = Secondes(debut) / payslips;
  if (auto it = TempsMoteur().find(db.connection_text); it != TempsMoteur().end() && plancher > 0) {
    state.counters["engine/floor"] = it->second / plancher;
  }
}

BENCHMARK_CAPTURE(BM_Batch, SQLite, bench::SqliteBatch)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Batch, MariaDB, bench::MariaBatch)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Plancher, SQLite, bench::SqliteBatch)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Plancher, MariaDB, bench::MariaBatch)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Runners, SQLite, bench::SqliteBatch)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("runners")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Runners, MariaDB, bench::MariaBatch)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("runners")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

// The history's databases take a while to build: measured only when asked for.
const bool kHistoire = [] {
  if (bench::HistorySituations() == 0) return false;
  for (auto [nom, base] : {std::pair{"SQLiteHistory", &bench::SqliteHistory},
                           std::pair{"MariaDBHistory", &bench::MariaHistory}}) {
    benchmark::RegisterBenchmark((std::string("BM_Batch/") + nom).c_str(), BM_Batch, base)
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(3);
  }
  // Four runners on one SQLite file of many situations (the runners' situations are the 1,003
  // of the batch's own database).
  benchmark::RegisterBenchmark("BM_Runners/SQLiteHistory", BM_Runners, &bench::SqliteHistory)
      ->Arg(4)
      ->ArgName("runners")
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(3);
  return true;
}();

}  // namespace
}  // namespace remuvax
