#include "batch_support.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench_support.h"
#include "driver/texte_connexion.h"
#include "fixtures/fixture.h"
#include "runtime/db/schema.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax::bench {

namespace fs = std::filesystem;
namespace employer = fixtures::employer;

namespace {

// The demo's staff copied 111 times: the first four employees and 111 copies of the nine others.
constexpr int kCopiesPersonnel = 111;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// The demo employer: civil servants (at the lowest index, part- and half-time, with children, NBI,
// a head of services above the ceiling), contract agents below and above the ceiling, part-time and
// hourly, an elected official, each with standing items and a year to date; the first three also
// with entered items, a sickness allowance and a comment. The batch's log text is left out (level
// 0): the bench measures the payslips.
fixtures::Fixture BatchEmployer() {
  fixtures::Fixture f = fixtures::Fixture::DemoEmployer(kCopiesPersonnel);
  f.Row("QIRGPBATCH", {{"ID", kBatch}})
      .Set("NIVEAULOG", 0)
      .Set("DATEB", "2026-01-01")
      .Set("HEUREB", 0);
  return f;
}

void Execute(Connection& cnx, const std::string& sql) { Command(&cnx, sql).Execute(); }

// Copies k = first .. last - 1 of the demo's staff (situations 105 + k x 1000 ..., their persons,
// withholding rates, standing items, pay states and cumulative rows of January to May and of the
// year), as Fixture::DemoEmployer would add them, by one INSERT ... SELECT per table from the
// first copy's rows. Not in the batch: they are the history the batch's database holds.
void AddStaffCopies(Connection& cnx, int first, int last) {
  if (last <= first) return;
  Execute(cnx, "CREATE TABLE RXBENCHCOPIE (N INTEGER NOT NULL)");
  for (int k = first; k < last;) {
    std::string sql = "INSERT INTO RXBENCHCOPIE (N) VALUES ";
    for (int n = 0; n < 1000 && k < last; ++n, ++k)
      sql += (n ? ",(" : "(") + std::to_string(k) + ")";
    Execute(cnx, sql);
  }
  const std::string step = std::to_string(employer::kDemoCopyStep);
  const std::string situations = " BETWEEN " + std::to_string(employer::kFirstDemoSituation) +
                                 " AND " + std::to_string(employer::kLastDemoSituation);
  const std::string persons =
      " BETWEEN " + std::to_string(employer::PersonOf(employer::kFirstDemoSituation)) + " AND " +
      std::to_string(employer::PersonOf(employer::kLastDemoSituation));
  struct Copy {
    const char* table;
    std::vector<std::string> shifted;
    std::string filter;
  };
  const Copy copies[] = {
      {"QIRGPERS", {"ID"}, "ID" + persons},
      {"QIRGPSITU", {"ID", "IDPERS"}, "ID" + situations},
      {"QIRGPPASPERS", {"IDPERS"}, "IDPERS" + persons},
      {"QIRGPRUBAGENT", {"IDSITU"}, "IDSITU" + situations},
      {"QIRXETATPAIE", {"IDSITU"}, "IDSITU" + situations},
      {"QIRGPCUMUL", {"IDSITU", "ID"}, "IDSITU" + situations},
  };
  for (const Copy& c : copies) {
    const TableDef* t = FindTable(c.table);
    std::string columns, values;
    for (const ColumnDef& col : t->columns) {
      if (col.auto_increment) continue;
      columns += (columns.empty() ? "" : ", ") + col.name;
      const bool shift = std::find(c.shifted.begin(), c.shifted.end(), col.name) != c.shifted.end();
      values += (values.empty() ? "" : ", ") +
                (shift ? "T." + col.name + " + K.N * " + step : "T." + col.name);
    }
    Execute(cnx, std::string("INSERT INTO ") + c.table + " (" + columns + ") SELECT " + values +
                     " FROM " + c.table + " T, RXBENCHCOPIE K WHERE T." + c.filter);
  }
  Execute(cnx, "DROP TABLE RXBENCHCOPIE");
}

// The staff a copy holds, and the employees before the first copy.
constexpr int kStaff = employer::kLastDemoSituation - employer::kFirstDemoSituation + 1;
constexpr int kBeforeCopies = employer::kFirstDemoSituation - employer::kFullTimeCivilServant;

// The copies of the staff a database of at least `requested` situations holds: the batch's own
// when that is fewer.
int StaffCopies(int requested) {
  return std::max(kCopiesPersonnel, (requested - kBeforeCopies + kStaff - 1) / kStaff);
}

int SituationsOf(int requested) { return kBeforeCopies + StaffCopies(requested) * kStaff; }

// The employer's rows, then the copies of the staff up to `situations` situations when above the
// batch's own.
void Load(const std::string& connection_string, SqlDialect dialect, int situations) {
  Connection cnx;
  cnx.Open(connection_string);
  cnx.BeginTransaction();
  for (const std::string& sql : BatchEmployer().Statements(dialect)) Execute(cnx, sql);
  AddStaffCopies(cnx, kCopiesPersonnel, StaffCopies(situations));
  cnx.Commit();
}

BatchDb SqliteDb(const std::string& name, int situations) {
  UseBenchDrivers();
  BatchDb db;
  db.situations = SituationsOf(situations);
  const fs::path file = BenchFolder() / (name + ".sqlite");
  db.connection_text = AssembleConnexion({file.string(), "remuvax", "remuvax", "sqlite"});
  db.connection_string = "DRIVER=SQLite3;DATABASE=" + file.string();
  db.native.sqlite_file = file.string();
  // A database of many situations is built once into REMUVAX_BENCH_KEEP and copied from there
  // by the later runs, each starting from the same file.
  const std::string keep = Env("REMUVAX_BENCH_KEEP");
  const fs::path kept =
      keep.empty() || db.situations <= 5000
          ? fs::path()
          : fs::path(keep) / (name + "-" + std::to_string(db.situations) + ".sqlite");
  std::error_code ec;
  if (!kept.empty() && fs::exists(kept, ec)) {
    fs::copy_file(kept, file, fs::copy_options::overwrite_existing, ec);
    if (ec) db.error = kept.string() + ": " + ec.message();
    return db;
  }
  try {
    Load(db.connection_string, SqlDialect::kSqlite, situations);
  } catch (const VbError& e) {
    db.error = e.description();
  }
  if (!kept.empty() && db.error.empty()) {
    fs::create_directories(kept.parent_path(), ec);
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing, ec);
  }
  return db;
}

BatchDb MariaDb(const std::string& suffix, int situations) {
  UseBenchDrivers();
  BatchDb db;
  db.server = true;
  db.situations = SituationsOf(situations);
  const std::string host = Env("REMUVAX_TEST_MARIADB_HOST"),
                    port = Env("REMUVAX_TEST_MARIADB_PORT");
  const std::string user = Env("REMUVAX_TEST_MARIADB_USER"),
                    pwd = Env("REMUVAX_TEST_MARIADB_PASSWORD");
  const std::string admin_db = Env("REMUVAX_TEST_MARIADB_DATABASE");
  if (host.empty() || port.empty() || admin_db.empty()) {
    db.error = "no MariaDB server: run under scripts/with-mariadb.sh";
    return db;
  }
  const std::string name = "rxbench_" + suffix + "_" + std::to_string(getpid());
  const std::string server = "DRIVER=MariaDB;SERVER=" + host + ";PORT=" + port + ";UID=" + user +
                             ";PWD=" + pwd + ";CHARSET=utf8mb4";
  db.connection_text = AssembleConnexion({name, user, pwd, "mysql", host, port});
  db.connection_string = server + ";DATABASE=" + name;
  db.native = {.sqlite_file = "",
               .host = host,
               .user = user,
               .password = pwd,
               .database = name,
               .port = static_cast<unsigned>(std::stoul(port)),
               .compress = EngineCompresses(db.connection_text)};
  try {
    Connection admin;
    admin.Open(server + ";DATABASE=" + admin_db);
    // The history's tables do not fit the private server's small buffer pool: a server holding
    // that much gets a larger one (for every database of the run, so that both compare alike).
    if (HistorySituations() > 0) Execute(admin, "SET GLOBAL innodb_buffer_pool_size = 2147483648");
    Execute(admin, "DROP DATABASE IF EXISTS " + name);
    Execute(admin, "CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
    Load(db.connection_string, SqlDialect::kMariaDb, situations);
  } catch (const VbError& e) {
    db.error = e.description();
  }
  return db;
}

// Builds a database and says how long it took, the history's being long to build.
BatchDb Timed(BatchDb (*build)(const std::string&, int), const std::string& name, int situations) {
  const auto start = std::chrono::steady_clock::now();
  BatchDb db = build(name, situations);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (db.situations > 5000) {
    std::fprintf(stderr, "built %s database of %d situations in %.1f s%s%s\n",
                 db.server ? "MariaDB" : "SQLite", db.situations, s, db.error.empty() ? "" : ": ",
                 db.error.c_str());
  }
  return db;
}

}  // namespace

const std::vector<int32_t>& BatchSituations() {
  static const std::vector<int32_t> situations = [] {
    std::vector<int32_t> v;
    fixtures::Fixture f = BatchEmployer();
    for (auto* r : f.Rows("QIRGPBATCHAGENT", {{"IDBATCH", kBatch}}))
      v.push_back(std::stoi(r->Get("IDSITU")->text()));
    return v;
  }();
  return situations;
}

int HistorySituations() {
  const std::string v = Env("REMUVAX_BENCH_HISTORY");
  return v.empty() ? 0 : std::max(0, std::atoi(v.c_str()));
}

const BatchDb& SqliteBatch() {
  static const BatchDb db = SqliteDb("batch", 0);
  return db;
}
const BatchDb& MariaBatch() {
  static const BatchDb db = MariaDb("batch", 0);
  return db;
}
const BatchDb& SqliteHistory() {
  static const BatchDb db = Timed(SqliteDb, "history", HistorySituations());
  return db;
}
const BatchDb& MariaHistory() {
  static const BatchDb db = Timed(MariaDb, "history", HistorySituations());
  return db;
}

void UseBenchDrivers() {
  const fs::path d = BenchFolder();
  setenv("ODBCSYSINI", d.c_str(), 1);
  setenv("ODBCINI", (d / "odbc.ini").c_str(), 1);
  setenv("TEMP", d.c_str(), 1);  // the engine's log
  static const bool configured = [&] {
    const std::string modele = Env("REMUVAX_BENCH_MARIADB_TEMPLATE");
    if (modele.empty()) return false;
    const fs::path ini = d / "root" / "QIRDRAN" / "BIN32";
    fs::create_directories(ini);
    std::ofstream(ini / "QIRWWWSRV.INI") << "[qirpaie]\r\nDriverodbcMySQL=" << modele << "\r\n";
    return true;
  }();
  if (configured) setenv("REMUVAX_ROOT", (d / "root").c_str(), 1);
}

namespace {
// A database described by a connection text, not yet connected: the fields as the engine's
// SetBaseDonnes takes them (user and password, driver, then host and port for MySQL, the name
// last).
std::unique_ptr<BaseDonnees> EngineDatabase(const std::string& connection_text) {
  UseBenchDrivers();
  const std::vector<std::string> champs = DecoupeConnexion(connection_text);
  auto db = std::make_unique<BaseDonnees>();
  if (champs.size() >= 3) {
    db->UserBase(champs[1]);
    db->MotPasseBase(champs[2]);
  }
  if (champs.size() >= 4) db->DriverBase(champs[3]);
  if (LowerCase(db->DriverBase()) == "mysql") {
    if (champs.size() >= 5) db->HostBase(champs[4]);
    if (champs.size() >= 6) db->PortBase(champs[5]);
  }
  if (!champs.empty()) db->NomBase(champs[0]);
  return db;
}
}  // namespace

std::unique_ptr<BaseDonnees> ConnectAsEngine(const std::string& connection_text,
                                             std::string* error) {
  std::unique_ptr<BaseDonnees> db = EngineDatabase(connection_text);
  if (!db->Connect()) {
    if (error != nullptr) *error = "the engine's connection failed: " + db->ErreurBase();
    return nullptr;
  }
  return db;
}

bool EngineCompresses(const std::string& connection_text) {
  const std::string cs = UpperCase(EngineDatabase(connection_text)->BuildOpeningString());
  // Flag 2048 of the driver's OPTION number, or its own keyword.
  if (cs.find("COMPRESSED_PROTO=1") != std::string::npos) return true;
  const size_t at = cs.find("OPTION=");
  if (at == std::string::npos) return false;
  const long option = std::strtol(cs.c_str() + at + 7, nullptr, 10);
  return (option & 2048) != 0;
}

void RequeueBatch(Connection& cnx, int batch) {
  Execute(cnx, "UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(batch));
}

ServerCounters ReadServerCounters(Connection& cnx) {
  ServerCounters counters;
  RowSet rs =
      Command(
          &cnx,
          "SHOW GLOBAL STATUS WHERE Variable_name = 'Questions' OR Variable_name LIKE 'Com\\_%'")
          .Query();
  for (size_t r = 0; r < rs.row_count(); ++r) {
    counters[Variant(rs.At(r, 0)).ToText()] = Variant(rs.At(r, 1)).ToDouble();
  }
  return counters;
}

namespace {
double Delta(const ServerCounters& before, const ServerCounters& after, const std::string& name) {
  const auto a = after.find(name), b = before.find(name);
  return (a == after.end() ? 0 : a->second) - (b == before.end() ? 0 : b->second);
}
}  // namespace

double RequestsPerPayslip(const ServerCounters& before, const ServerCounters& after,
                          double payslips) {
  // The second reading's own SHOW is counted in its Questions.
  return payslips > 0 ? (Delta(before, after, "Questions") - 1) / payslips : 0;
}

std::string RequestsLine(const ServerCounters& before, const ServerCounters& after,
                         double payslips) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(2);
  out << "Questions " << RequestsPerPayslip(before, after, payslips) << "/payslip:";
  std::vector<std::pair<double, std::string>> parts;
  for (const auto& [name, value] : after) {
    if (name == "Questions") continue;
    double d = Delta(before, after, name);
    if (name == "Com_show_status") d -= 1;
    if (payslips > 0 && d / payslips >= 0.05) parts.emplace_back(d / payslips, name);
  }
  std::sort(parts.rbegin(), parts.rend());
  for (const auto& [v, name] : parts) out << " " << name << " " << v;
  return out.str();
}

double ServerCpuSeconds() {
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
  return (std::stod(fields[11]) + std::stod(fields[12])) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace remuvax::bench
