/*
 * Builds the databases the tests run on and the fixture that runs one test body against one of
 * them. InstallOdbcDrivers registers the drivers once per process. TestDatabase::Create then makes
 * either an empty SQLite file in a per-test folder or a uniquely named database on the MariaDB
 * server read from the environment, and the destructor drops the server one. Configure and
 * ConnectionString give the same coordinates to the engine's BaseDonnees or to a plain Connection.
 * DbTest::SetUp chains these steps in a fixed order, and Exec, Query and Refuse run SQL on its
 * connection, turning a database error into a test failure rather than an exception.
 */
#include "testing/db_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "fixtures/fixture.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax::testing {

// Gtest appends this to the instantiation's name, so each kind must give a distinct name;
// kStockMariaDb leaves the switch and reaches the last return.
std::string DbKindName(const ::testing::TestParamInfo<DbKind>& info) {
  switch (info.param) {
    case DbKind::kSqlite:
      return "SQLite";
    case DbKind::kMariaDb:
      return "MariaDB";
    case DbKind::kStockMariaDb:
      break;
  }
  return "StockMariaDB";
}
namespace {

// An unset variable reads as empty, which GetMariaDbServer treats as missing.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// The process id, a per-process counter and a random word keep names apart across processes
// sharing one server and across calls in one process: pid 4321's second call gives rx_4321_1_
// followed by eight hex digits. The name is pasted unquoted into CREATE and DROP DATABASE, and it
// holds only letters, digits and underscores.
std::string UniqueDatabaseName() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  char buf[64];
  std::snprintf(buf, sizeof buf, "rx_%d_%d_%08x", static_cast<int>(getpid()), counter++, rd());
  return buf;
}

std::string ServerConnectionString(const MariaDbServer& s, const std::string& database) {
  return "DRIVER=MariaDB;SERVER=" + s.host + ";PORT=" + s.port + ";DATABASE=" + database +
         ";UID=" + s.user + ";PWD=" + s.password + ";CHARSET=utf8mb4";
}

// Connects to the server's configured database, because the test database does not exist yet when
// CREATE runs. A VbError from Open or Execute reaches the caller.
void RunOnServer(const MariaDbServer& s, const std::string& sql) {
  Connection c;
  c.Open(ServerConnectionString(s, s.database));
  Command(&c, sql).Execute();
}

}  // namespace

void InstallOdbcDrivers() {
  // A static local's initializer runs once even with concurrent callers, so the ini files are
  // written and ODBCSYSINI and ODBCINI are set only on the first call. The folder is program-wide,
  // so it outlives each test.
  static const bool done = [] {
    std::string dir = MakeProgramTempDir("odbcinst");
    std::ofstream(dir + "/odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n"
                                         << "[MariaDB]\nDriver=libmaodbc.so\n"
                                         << "[MariaDB Unicode]\nDriver=libmaodbc.so\n"
                                         << "[MySQL ODBC 5.1 Driver]\nDriver=libmaodbc.so\n";
    // An empty odbc.ini, so no data source defined on the machine is seen.
    std::ofstream(dir + "/odbc.ini") << "";
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    return true;
  }();
  (void)done;
}

// Fills `server` from the environment and stops at the first empty variable, leaving later fields
// unset; the socket is optional. With `stock`, only port and socket are replaced by the
// case-sensitive server's, and host, user, password and database are kept.
bool GetMariaDbServer(MariaDbServer& server, bool stock) {
  const std::pair<const char*, std::string*> vars[] = {
      {"REMUVAX_TEST_MARIADB_HOST", &server.host},
      {"REMUVAX_TEST_MARIADB_PORT", &server.port},
      {"REMUVAX_TEST_MARIADB_USER", &server.user},
      {"REMUVAX_TEST_MARIADB_PASSWORD", &server.password},
      {"REMUVAX_TEST_MARIADB_DATABASE", &server.database},
  };
  for (const auto& [name, field] : vars) {
    *field = Env(name);
    if (field->empty()) {
      ADD_FAILURE() << name << " is not set: run the server tests under scripts/with-mariadb.sh";
      return false;
    }
  }
  server.socket = Env("REMUVAX_TEST_MARIADB_SOCKET");
  if (!stock) return true;
  server.port = Env("REMUVAX_TEST_MARIADB_CS_PORT");
  server.socket = Env("REMUVAX_TEST_MARIADB_CS_SOCKET");
  if (server.port.empty()) {
    ADD_FAILURE() << "REMUVAX_TEST_MARIADB_CS_PORT is not set: run the server tests under "
                     "scripts/with-mariadb.sh";
    return false;
  }
  return true;
}

TestDatabase::TestDatabase(DbKind kind, std::string name, MariaDbServer server)
    : kind_(kind), name_(std::move(name)), server_(std::move(server)) {}

std::unique_ptr<TestDatabase> TestDatabase::Create(DbKind kind) {
  InstallOdbcDrivers();
  if (kind == DbKind::kSqlite) {
    // An empty file is an empty SQLite database; the engine never creates a missing one.
    const std::string path = MakeTempDir("sqlite") + "/test.db";
    std::ofstream(path).flush();
    return std::unique_ptr<TestDatabase>(new TestDatabase(kind, path, MariaDbServer{}));
  }
  MariaDbServer server;
  // A missing variable has already failed the test; null tells the caller to stop.
  if (!GetMariaDbServer(server, kind == DbKind::kStockMariaDb)) return nullptr;
  std::string name = UniqueDatabaseName();
  try {
    RunOnServer(server, "CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
  } catch (const VbError& e) {
    ADD_FAILURE() << "cannot create the test database: " << e.description();
    return nullptr;
  }
  return std::unique_ptr<TestDatabase>(new TestDatabase(kind, name, server));
}

// Loads the fixture over a connection of its own, closed on return. A statement raising VbError
// propagates, and the new database is then destroyed, and a server one dropped, with its
// unique_ptr.
std::unique_ptr<TestDatabase> TestDatabase::Create(DbKind kind, const fixtures::Fixture& fixture) {
  std::unique_ptr<TestDatabase> database = Create(kind);
  if (database == nullptr) return nullptr;
  std::unique_ptr<Connection> cnx = OpenConnection(*database);
  // As DbTest's: readers and writers meet as on the engine's database.
  if (kind == DbKind::kSqlite) Command(cnx.get(), "PRAGMA journal_mode = WAL").Execute();
  for (const std::string& sql :
       fixture.Statements(kind == DbKind::kSqlite ? SqlDialect::kSqlite : SqlDialect::kMariaDb)) {
    Command(cnx.get(), sql).Execute();
  }
  return database;
}

// A failed drop is reported as a failure, not thrown, because it happens in a destructor.
TestDatabase::~TestDatabase() {
  if (kind_ == DbKind::kSqlite) return;
  try {
    RunOnServer(server_, "DROP DATABASE IF EXISTS " + name_);
  } catch (const VbError& e) {
    ADD_FAILURE() << "cannot drop the test database: " << e.description();
  }
}

void TestDatabase::Configure(BaseDonnees& db) const {
  if (kind_ == DbKind::kSqlite) {
    db.DriverBase("sqlite");
  } else {
    db.DriverBase("mysql");
    db.HostBase(server_.host);
    db.PortBase(server_.port);
    db.UserBase(server_.user);
    db.MotPasseBase(server_.password);
  }
  db.NomBase(name_);
}

std::string TestDatabase::ConnectionString() const {
  if (kind_ == DbKind::kSqlite) return "DRIVER=SQLite3;DATABASE=" + name_;
  return ServerConnectionString(server_, name_);
}

std::unique_ptr<Connection> OpenConnection(const TestDatabase& database) {
  auto c = std::make_unique<Connection>();
  c->Open(database.ConnectionString());
  return c;
}

// An ASSERT that fails returns from SetUp, and gtest then skips the test body. The log is opened
// before Connect so that a failed connection's message is shown by ReadLog.
void DbTest::SetUp() {
  InstallOdbcDrivers();
  // No configuration file of the machine may change the connection templates under test.
  setenv("REMUVAX_ROOT", MakeTempDir("root").c_str(), 1);
  log_path_ = MakeTempDir("log") + "/test.log";
  InitLog(log_path_);
  database_ = TestDatabase::Create(GetParam());
  ASSERT_NE(database_, nullptr);
  db_ = std::make_unique<BaseDonnees>();
  database_->Configure(*db_);
  ASSERT_TRUE(db_->Connect()) << ReadLog();
  // The engine puts only its own database in write-ahead mode, and this file has no table yet:
  // the test's connection sets it, so that readers and writers meet as on the engine's database.
  if (database_->kind() == DbKind::kSqlite) Exec("PRAGMA journal_mode = WAL");
}

void DbTest::TearDown() {
  // The BaseDonnees goes first, so its connection is closed before the MariaDB database is
  // dropped.
  db_.reset();
  database_.reset();
}

// Errors are non-fatal failures naming the statement, so ExecAll goes on with the remaining
// statements after one fails.
void DbTest::Exec(const std::string& sql) {
  try {
    Command(db().mCnx(), sql).Execute();
  } catch (const VbError& e) {
    ADD_FAILURE() << sql << ": " << e.description();
  }
}

void DbTest::ExecAll(const std::vector<std::string>& statements) {
  for (const std::string& s : statements) Exec(s);
}

// `condition` is pasted as SQL, as the WHEN clause on SQLite and inside IF ... THEN on MariaDB, so
// it must be valid in both dialects; the default 1 = 1 refuses every row.
void DbTest::Refuse(const std::string& name, const std::string& event, const std::string& table,
                    const std::string& condition) {
  if (IsSqlite()) {
    Exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table + " WHEN " + condition +
         " BEGIN SELECT RAISE(ABORT, 'refus'); END");
  } else {
    Exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table +
         " FOR EACH ROW BEGIN IF " + condition +
         " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END");
  }
}

void DbTest::LoadFixture(const fixtures::Fixture& fixture) {
  ExecAll(fixture.Statements(IsSqlite() ? SqlDialect::kSqlite : SqlDialect::kMariaDb));
}

// On error the test fails and an empty RowSet comes back, so the caller's checks see no rows
// instead of an exception.
RowSet DbTest::Query(const std::string& sql) {
  try {
    return Command(db().mCnx(), sql).Query();
  } catch (const VbError& e) {
    ADD_FAILURE() << sql << ": " << e.description();
    return RowSet();
  }
}

std::string DbTest::ReadLog() const { return ReadFile(log_path_); }

}  // namespace remuvax::testing
