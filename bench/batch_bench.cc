// Payslips per second of a batch of 1,000 situations, on an SQLite file and on the MariaDB server
// named by REMUVAX_TEST_MARIADB_* (run under scripts/with-mariadb.sh; skipped without it). Every
// iteration runs the whole batch again, so each payslip replaces the one the previous run stored.
// The passes run: each payslip is computed from its employee's data (salary, allowances, standing
// and entered items, contributions) before it is stored and recorded.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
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
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

namespace fs = std::filesystem;
namespace employer = fixtures::employer;

// The demo's batch, June's payslips of the town hall's staff: its staff copied 111 times gives
// 1,003 situations (the first four employees and 111 copies of the nine others).
constexpr int kBatch = employer::kDemoBatch;
constexpr int kCopiesPersonnel = 111;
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

// The demo employer: civil servants (at the lowest index, part- and half-time, with children, NBI,
// a head of services above the ceiling), contract agents below and above the ceiling, part-time and
// hourly, an elected official, each with standing items and a year to date; the first three also
// with entered items, a sickness allowance and a comment. The batch's log text is left out (level
// 0): the bench measures the payslips.
fixtures::Fixture BatchEmployer() {
  fixtures::Fixture f = fixtures::Fixture::DemoEmployer(kCopiesPersonnel);
  f.Row("QIRGPBATCH", {{"ID", kBatch}}).Set("NIVEAULOG", 0).Set("DATEB", "2026-01-01").Set("HEUREB", 0);
  return f;
}

// The situations of the batch, in order.
const std::vector<int32_t>& SituationsDuLot() {
  static const std::vector<int32_t> situations = [] {
    std::vector<int32_t> v;
    fixtures::Fixture f = BatchEmployer();
    for (auto* r : f.Rows("QIRGPBATCHAGENT", {{"IDBATCH", kBatch}})) v.push_back(std::stoi(r->Get("IDSITU")->text()));
    return v;
  }();
  return situations;
}

// The employee a situation of the batch copies (itself for the first thirteen).
int32_t ModeleDe(int32_t situation) { return situation % employer::kDemoCopyStep; }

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

// Seconds per payslip of the last batch run on each database (by its connection string), for the
// floor's ratio.
std::map<std::string, double>& TempsMoteur() {
  static std::map<std::string, double> temps;
  return temps;
}

// The server's count of the requests it received (every query, prepare, execute and close), read
// on a connection of the bench's own: the network round trips of the engine.
double Requetes(Connection& cnx) {
  RowSet rs = Command(&cnx, "SHOW GLOBAL STATUS LIKE 'Questions'").Query();
  return rs.empty() ? 0 : Variant(rs.At(0, 1)).ToDouble();
}

// CPU seconds (user and system) the private MariaDB server has used so far, read from /proc through
// the pid file scripts/with-mariadb.sh leaves beside the socket; 0 when it cannot be read.
double CpuServeur() {
  const std::string socket = Env("REMUVAX_TEST_MARIADB_SOCKET");
  if (socket.empty()) return 0;
  std::ifstream pid_file(fs::path(socket).parent_path() / "pid");
  std::string pid;
  if (!(pid_file >> pid)) return 0;
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The fields after the command's closing parenthesis: state is the 3rd field, utime the 14th.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  if (fields.size() < 13) return 0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Secondes(std::chrono::steady_clock::time_point debut) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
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
  // The bench's own two requests aside.
  auto requetes = [&]() -> double { return server ? Requetes(requeue) : 0; };
  uint64_t statements = 0;
  double round_trips = 0;
  double secondes = 0;
  double cpu_serveur = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Command(&requeue, "UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(kBatch)).Execute();
    const double avant = requetes();
    const double cpu_avant = server ? CpuServeur() : 0;
    const uint64_t start = StatementsRun();
    state.ResumeTiming();
    const auto debut = std::chrono::steady_clock::now();
    const int16_t code = calc.CalcIdBatch(kBatch);
    secondes += Secondes(debut);
    state.PauseTiming();
    statements += StatementsRun() - start;
    round_trips += requetes() - avant - 1;
    if (server) cpu_serveur += CpuServeur() - cpu_avant;
    state.ResumeTiming();
    if (code != 2) {
      const std::string why = "batch ended with " + std::to_string(code) + ": " + calc.GetMessageErreur();
      state.SkipWithError(why.c_str());
      return;
    }
  }
  const double payslips = static_cast<double>(state.iterations()) * static_cast<double>(SituationsDuLot().size());
  TempsMoteur()[db.connection_string] = secondes / payslips;
  state.counters["payslips/s"] = benchmark::Counter(payslips, benchmark::Counter::kIsRate);
  state.counters["statements/payslip"] = static_cast<double>(statements) / payslips;
  // In-process on SQLite: every statement is one call of the engine into the library.
  state.counters["round_trips/payslip"] = server ? round_trips / payslips : static_cast<double>(statements) / payslips;
  // The server's own work per payslip (its threads', whatever the client waits for).
  if (server) state.counters["server_cpu_ms/payslip"] = 1000 * cpu_serveur / payslips;
}

// --- The floor: the same rows read and written directly -------------------------------------------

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
      return Param{name, ParamKind::kText, v.IsNull() || v.IsEmpty() ? Variant::Null() : Variant(v.ToText())};
  }
}

// The rows a payslip of the batch leaves in a table, as the engine stored them for one situation.
struct Modele {
  std::vector<std::string> colonnes;
  std::vector<std::vector<Variant>> lignes;
};

Modele LitModele(Connection& cnx, const std::string& table, const std::string& condition) {
  RowSet rs = Command(&cnx, "SELECT * FROM " + table + " WHERE " + condition + " ORDER BY ID").Query();
  Modele m;
  for (size_t c = 0; c < rs.column_count(); ++c) m.colonnes.push_back(rs.column(c).name);
  for (size_t r = 0; r < rs.row_count(); ++r) {
    std::vector<Variant> ligne;
    for (size_t c = 0; c < rs.column_count(); ++c) ligne.push_back(rs.At(r, c));
    m.lignes.push_back(std::move(ligne));
  }
  return m;
}

// The reads of the loaders, as they query (their "?" in the order given to Plancher::Requete).
constexpr char kSituation[] =
    "select S.*, P.NOM as NOM, P.ID as IDPERS_TROUVE,"
    " (select COUNT(*) FROM QIRXETATPAIE E WHERE E.IDSITU = S.ID AND E.IDPERIODE = ?) as NB_ETAT_PAIE,"
    " (select MAX(E.ETAT) FROM QIRXETATPAIE E WHERE E.IDSITU = S.ID AND E.IDPERIODE = ?) as ETAT_PAIE"
    " FROM QIRGPSITU S LEFT JOIN QIRGPERS P ON S.IDPERS = P.ID WHERE S.ID = ?";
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
constexpr char kIndemnites[] =
    "select reference, IDIJTYPE, VERSEMENTDEB, VERSEMENTFIN, montant, typ.LIBELLE, typ.CLERUBPUBLIC,"
    " typ.CLERUBPRIVE, typ.CLERUBPAS from qirgpij ij join qirgpijdetail det on det.IDIJ = ij.ID"
    " join qirgpijtype typ ON typ.ID = det.IDIJTYPE where ij.IDSITU = ? and ij.ANNEEPAIE = ?"
    " and ij.MOISPAIE = ? order by reference, IDIJTYPE";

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
    for (size_t r = 0; r < m.lignes.size(); ++r) {
      for (size_t c = 0; c < m.colonnes.size(); ++c) {
        Variant v = m.lignes[r][c];
        if (EqualsNoCase(m.colonnes[c], "IDSITU")) v = Variant(situ);
        if (EqualsNoCase(m.colonnes[c], "ID") && !EqualsNoCase(table, "QIRGPSITU_HISTO")) {
          v = Variant(static_cast<int32_t>(id + static_cast<int64_t>(r) + 1));
        }
        if (EqualsNoCase(m.colonnes[c], "ID") && EqualsNoCase(table, "QIRGPSITU_HISTO")) v = Variant(situ);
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
// statements, with the rows the engine stored for the first situation.
void BM_Plancher(benchmark::State& state, const BenchDb& (*database)()) {
  const BenchDb& db = database();
  if (!db.error.empty()) {
    state.SkipWithError(db.error.c_str());
    return;
  }
  UseBenchDrivers();
  {
    // The engine's rows to copy: one batch run stores them.
    Calc calc;
    calc.SetBaseDonnes(db.connection_text);
    Connection requeue;
    requeue.Open(db.connection_string);
    Command(&requeue, "UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(kBatch)).Execute();
    if (calc.CalcIdBatch(kBatch) != 2) {
      state.SkipWithError("the engine's batch failed");
      return;
    }
  }
  Connection cnx;
  cnx.Open(db.connection_string);
  const bool sqlite = db.connection_string.find("SQLite") != std::string::npos;
  // The engine's durability: the journal synced at every commit.
  if (sqlite) {
    Command(&cnx, "PRAGMA journal_mode = WAL").Query();
    Command(&cnx, "PRAGMA synchronous = FULL").Execute();
  }
  const int per = employer::kOpenPeriod, per0 = employer::kMonth0Period, prec = per - 1;
  const int ent = employer::kEnterprise;
  // The rows the engine stored for the first situation of each kind, copied for the others.
  struct Rangs {
    Modele lignes, cumul, suivi, histo;
  };
  std::map<int, Rangs> modeles;
  for (int32_t situ : SituationsDuLot()) {
    if (ModeleDe(situ) != situ) continue;
    const std::string cle = "IDSITU = " + std::to_string(situ) + " AND IDPERIODE = " + std::to_string(per);
    modeles[ModeleDe(situ)] = {LitModele(cnx, "QIRGPLIGNES", cle), LitModele(cnx, "QIRGPCUMUL", cle),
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
    if (EqualsNoCase(n, "ID") || EqualsNoCase(n, "IDSITU") || EqualsNoCase(n, "IDPERIODE")) continue;
    maj0 += (cols0.empty() ? "" : ",") + n + " = ?";
    cols0.push_back(c);
  }
  maj0 += " WHERE IDPERIODE = ? AND IDSITU = ?";
  const bool server = !sqlite;
  Connection compteur;
  if (server) compteur.Open(db.connection_string);
  const double requetes_avant = server ? Requetes(compteur) : 0;
  const double cpu_avant = server ? CpuServeur() : 0;
  const uint64_t start = StatementsRun();
  const auto debut = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int32_t situ : SituationsDuLot()) {
      const Rangs& m = modeles[ModeleDe(situ)];
      const Modele& cumul = m.cumul;
      cnx.BeginTransaction();
      p.Requete("SELECT B.ANNULER, P.FERME FROM QIRGPBATCH B, QIRGPERIOD P WHERE B.ID = ? AND P.ID = ?",
                {kBatch, per}).Query();
      // The loaders' own queries: the situation with its person and pay state, the standing items
      // with their catalogue position (the enterprise's items over the common ones).
      p.Requete(kSituation, {per, per, situ}).Query();
      p.Requete(kElementsPermanents, {ent, situ, situ, ent}).Query();
      p.Requete("SELECT * FROM QIRGPCUMUL WHERE IDSITU = ? AND IDPERIODE IN (?, ?, ?)", {situ, per, per0, prec}).Query();
      p.Requete(kVariables, {situ, ent, situ, ent}).Query();
      p.Requete(kIndemnites, {situ, employer::kYear, 5}).Query();
      p.Requete("SELECT P.* FROM QIRGPPASPERS P JOIN QIRGPSITU S ON P.IDPERS = S.IDPERS WHERE S.ID = ?", {situ})
          .Query();
      RowSet ids = p.Requete(
                        "SELECT (SELECT ID FROM QIRGPLIGNES WHERE IDPERIODE = ? AND IDSITU <> ? ORDER BY ID DESC LIMIT 1),"
                        " (SELECT ID FROM QIRGPCUMUL WHERE IDPERIODE = ? AND IDSITU <> ? ORDER BY ID DESC LIMIT 1),"
                        " (SELECT ID FROM QIRXETATSUIVI WHERE NOT (IDSITU = ? AND IDPERIODE = ?) ORDER BY ID DESC LIMIT 1),"
                        " (SELECT COUNT(*) FROM QIRGPPACOM WHERE IDSITU = ? AND MOTEUR = '1')",
                        {per, situ, per, situ, situ, per, situ})
                        .Query();
      auto id = [&](size_t c) { return ids.At(0, c).IsNull() ? int64_t{0} : int64_t{ids.At(0, c).ToLong()}; };
      p.Requete("DELETE FROM QIRGPLIGNES WHERE IDSITU = ? AND IDPERIODE = ?", {situ, per}).Execute();
      p.Requete("DELETE FROM QIRGPCUMUL WHERE IDSITU = ? AND IDPERIODE = ?", {situ, per}).Execute();
      p.Requete("DELETE FROM QIRXETATSUIVI WHERE IDSITU = ? AND IDPERIODE = ?", {situ, per}).Execute();
      p.Requete("DELETE FROM QIRGPSITU_HISTO WHERE ID = ? AND IDPERIODE = ?", {situ, per}).Execute();
      // The engine's comments: none for these payslips (the count above), so none deleted.
      p.Insere("QIRGPCUMUL", cumul, situ, id(1));
      bool fresh = false;
      Command& u = cnx.PreparedWrite(maj0, &fresh);
      for (size_t k = 0; k < cols0.size(); ++k) {
        Param v = ParamDe(cumul.colonnes[cols0[k]], cumul.lignes.at(0)[cols0[k]]);
        if (fresh) u.AddParam(v); else u.param(k) = v;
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
      p.Requete("UPDATE QIRXETATPAIE SET ETAT = 2, MAJ = 1 WHERE IDSITU = ? AND IDPERIODE = ?", {situ, per}).Execute();
      p.Requete("UPDATE QIRGPBATCHAGENT SET STATUT = 0, MESSAGE = 'Calculé' WHERE IDBATCH = ? AND IDSITU = ?",
                {kBatch, situ}).Execute();
      cnx.Commit();
    }
  }
  const double payslips = static_cast<double>(state.iterations()) * static_cast<double>(SituationsDuLot().size());
  state.counters["payslips/s"] = benchmark::Counter(payslips, benchmark::Counter::kIsRate);
  const double statements = static_cast<double>(StatementsRun() - start);
  state.counters["statements/payslip"] = statements / payslips;
  state.counters["round_trips/payslip"] = (server ? Requetes(compteur) - requetes_avant - 1 : statements) / payslips;
  if (server) state.counters["server_cpu_ms/payslip"] = 1000 * (CpuServeur() - cpu_avant) / payslips;
  // The engine's time per payslip over the floor's, when the batch benchmark ran before.
  const double plancher = Secondes(debut) / payslips;
  if (auto it = TempsMoteur().find(db.connection_string); it != TempsMoteur().end() && plancher > 0) {
    state.counters["engine/floor"] = it->second / plancher;
  }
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
BENCHMARK_CAPTURE(BM_Plancher, SQLite, SqliteOnce)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Plancher, MariaDB, MariaDbOnce)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace remuvax
